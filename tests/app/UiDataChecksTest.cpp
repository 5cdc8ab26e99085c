// The screens' expectations of the scene data, each broken in a copy of the real data: one
// line naming the object and what was expected, and exit code 2 from the program.
#include "app/UiDataChecks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "CheckDataFolder.h"
#include "ProgramRunner.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using test_support::ReadText;

// The object at a path of names inside an object tree of a data file.
json& ObjectAt(json& root, const std::vector<std::string>& names) {
    // A pointer, because each step down the tree has to re-seat it. It points into the caller's
    // tree, so an edit through the returned reference changes that tree and not a copy.
    json* at = &root;
    // Starts at 1 because names[0] stands for the root itself and is not compared with its name.
    // {"GameOver"} returns the root at once, while {"LevelChoice", "Content", "EndlessCard"} goes
    // down two levels.
    for (size_t i = 1; i < names.size(); ++i) {
        json* found = nullptr;
        // An object without "children" gets a null one from operator[], which iterates as empty,
        // so the search ends in the throw below. There is no break: of two children with the same
        // name, the later one is taken.
        for (json& child : (*at)["children"]) {
            if (child.value("name", "") == names[i]) {
                found = &child;
            }
        }
        if (!found) {
            throw std::runtime_error("no object " + names[i]);
        }
        at = found;
    }
    return *at;
}

// The first component of that type, as a reference into the object so that changes reach the
// file's tree. It throws when there is none, so a case aimed at a component that has gone from the
// data stops the test instead of checking an unspoiled copy.
json& ComponentOf(json& object, const std::string& type) {
    for (json& c : object["components"]) {
        if (c.value("type", "") == type) {
            return c;
        }
    }
    throw std::runtime_error("no component " + type);
}

// One file of a data copy, edited in place.
struct DataFile {
    // Declared before `value` because members are initialised in this order and the parse reads
    // `path`, not the moved-from parameter.
    fs::path path;
    json value;
    explicit DataFile(fs::path p) : path(std::move(p)), value(json::parse(ReadText(path))) {}
    // The edited tree reaches the disk only here, so a DataFile must go out of scope before the
    // folder is checked. The temporary stream is flushed and closed at the end of the statement.
    ~DataFile() { std::ofstream(path) << value.dump(1); }
};

class UiDataChecksTest : public test_support::ProgramRunner {
protected:
    // A fresh copy of the real data with one spoil; the checks' message, "" when it passes.
    std::string CheckSpoiled(const std::function<void(const fs::path&)>& spoil) {
        const fs::path data = Path("data");
        // The table test comes through here once per case. Without the removal an earlier spoil
        // would still be there, and the copy below would fail on files that already exist. On the
        // first call there is nothing to remove, which is no error.
        fs::remove_all(data);
        // Recursive, because many of the spoiled files are in the ui subfolder.
        fs::copy(HEAPFALL_SOURCE_DATA_DIR, data, fs::copy_options::recursive);
        spoil(data);
        // The spoiled folder stays in place after the return, so a test can go on to start the
        // program on it.
        return test_support::CheckDataFolder(data);
    }
};

// Edits the component `type` on the object `names` (its first name is the file's root).
std::function<void(const fs::path&)> Edit(const std::string& file, std::vector<std::string> names,
                                          const std::string& type,
                                          std::function<void(json&)> change) {
    // Captures by value: the returned function runs long after Edit's own parameters are gone.
    return [=](const fs::path& data) {
        // A local of the lambda, so its destructor writes the change back as the lambda returns,
        // before CheckSpoiled reads the folder.
        DataFile f(data / file);
        change(ComponentOf(ObjectAt(f.value, names), type));
    };
}

TEST_F(UiDataChecksTest, EachBrokenExpectationOfTheScreensIsOneLine) {
    const std::vector<std::string> levelsCard{"LevelChoice", "Content", "LevelsCard"};
    auto tile = [&](const std::string& name) {
        // A copy, so the shared prefix stays as it is: tile("Level7") gives LevelChoice, Content,
        // LevelsCard, Level7.
        auto names = levelsCard;
        names.push_back(name);
        return names;
    };
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> spoil;
        const char* message;
    };
    // Building the table touches no file. Each spoil runs later, in the loop at the end, on its
    // own fresh copy, so the cases don't depend on their order.
    const std::vector<Case> cases{
        {"a second screen of one type",
         Edit("ui/game-over.json", {"GameOver"}, "GameOverMenu",
              [](json& c) { c["menuType"] = "LevelEnd"; }),
         "data/scene.json: UI/GameOver: expected a screen type not listed before in "
         "MenuController Menus, got a second LevelEnd"},
        {"a screen with no menuType",
         Edit("ui/game-over.json", {"GameOver"}, "GameOverMenu",
              [](json& c) { c.erase("menuType"); }),
         "data/scene.json: UI/GameOver: expected a menuType naming a screen (listed in "
         "MenuController Menus), got None"},
        {"a screen typed None",
         Edit("ui/hud.json", {"Game"}, "Menu", [](json& c) { c["menuType"] = "None"; }),
         "data/scene.json: UI/Game: expected a menuType naming a screen (listed in "
         "MenuController Menus), got None"},
        {"a simple level without its star figures",
         Edit("ui/level-end.json", {"LevelEnd"}, "LevelEndStars",
              [](json& c) { c["figures"].erase(2); }),
         "data/scene.json: UI/LevelEnd: expected its LevelEndStars's figures to hold level 3, "
         "got none"},
        {"star figures asking less for three stars than for two",
         Edit("ui/level-end.json", {"LevelEnd"}, "LevelEndStars",
              [](json& c) {
                  // Both numbers are at least 1, so only the order between them is broken: 40 <=
                  // 24 does not hold.
                  c["figures"][0]["threeStars"] = 40;
                  c["figures"][0]["twoStars"] = 24;
              }),
         "data/scene.json: UI/LevelEnd: expected its LevelEndStars's figures for level 1 with 1 "
         "<= threeStars <= twoStars, got 40 and 24"},
        {"the pause card without its Resume",
         Edit("ui/pause.json", {"Pause"}, "PauseWidget",
              [](json& c) { c["resumeButton"] = nullptr; }),
         "data/scene.json: UI/Pause: expected its PauseWidget's resumeButton assigned, got null"},
        {"a screen without an animator",
         [](const fs::path& data) {
             // Opened directly because Edit hands over a component's contents, and this case has
             // to take the whole entry out of the array.
             DataFile f(data / "ui/hud.json");
             // Goes by position: the Animator has to be the second component of the root in
             // hud.json. Putting another component before it means changing this index.
             f.value["components"].erase(1);
         },
         "data/scene.json: UI/Game: expected an Animator on the screen's object (listed in "
         "MenuController Menus)"},
        {"a pop-up without an animator",
         [](const fs::path& data) {
             DataFile f(data / "ui/prize.json");
             // By position again, here for a screen from the WidgetController's list, which the
             // end of the message tells apart from the MenuController's.
             f.value["components"].erase(1);
         },
         "data/scene.json: UI/Prize: expected an Animator on the screen's object (listed in "
         "WidgetController Widgets)"},
        {"a level button past the catalogue",
         Edit("ui/level-choice.json", tile("Level7"), "LevelButton",
              [](json& c) { c["levelNumber"] = 15; }),
         "data/scene.json: UI/LevelChoice/Content/LevelsCard/Level7: expected levelNumber a level "
         "of the catalogue (1 to 14), got 15"},
        {"a locked-by-level button of level 0",
         Edit("ui/level-choice.json", tile("Level3"), "LevelButtonLock",
              [](json& c) { c["levelNumber"] = 0; }),
         "data/scene.json: UI/LevelChoice/Content/LevelsCard/Level3: expected levelNumber a level "
         "of the catalogue (1 to 14), got 0"},
        {"a button starting a level that does not exist",
         Edit("ui/level-choice.json", tile("Level2"), "Button",
              [](json& c) { c["onClick"][0]["argument"] = 99; }),
         "data/scene.json: UI/LevelChoice/Content/LevelsCard/Level2: expected onClick argument a "
         "level of the catalogue (1 to 14), got 99"},
        {"an end screen without its score label",
         Edit("ui/level-end.json", {"LevelEnd"}, "LevelEndMenu",
              [](json& c) { c["scoreText"] = nullptr; }),
         "data/scene.json: UI/LevelEnd: expected its LevelEndMenu's scoreText assigned, got null"},
        {"a level lock without its caption",
         Edit("ui/level-choice.json", tile("Level4"), "LevelButtonLock",
              [](json& c) { c["mainText"] = nullptr; }),
         "data/scene.json: UI/LevelChoice/Content/LevelsCard/Level4: expected its "
         "LevelButtonLock's mainText assigned, got null"},
        {"the endless panel without its cover",
         Edit("ui/level-choice.json", {"LevelChoice", "Content", "EndlessCard"},
              "LevelEndlessPanelLock", [](json& c) { c["blockator"] = nullptr; }),
         "data/scene.json: UI/LevelChoice/Content/EndlessCard: expected its "
         "LevelEndlessPanelLock's blockator assigned, got null"},
        {"the endless panel without its points text",
         Edit("ui/level-choice.json", {"LevelChoice", "Content", "EndlessCard"},
              "LevelEndlessPanelLock", [](json& c) { c["scoreText"] = nullptr; }),
         "data/scene.json: UI/LevelChoice/Content/EndlessCard: expected its "
         "LevelEndlessPanelLock's scoreText assigned, got null"},
        {"a heart of the HUD left empty",
         [](const fs::path& data) {
             // scene.json holds an array of objects instead of one root, so ObjectAt does not fit
             // and the object is looked up by name here.
             DataFile f(data / "scene.json");
             for (json& o : f.value["objects"]) {
                 if (o.value("name", "") == "HudController") {
                     // The third heart; the message counts from 0 as well, hence "null at 2". The
                     // HudController component has to be the first on its object.
                     o["components"][0]["hearts"][2] = nullptr;
                 }
             }
         },
         "data/scene.json: HudController: expected every entry of its HudController's hearts "
         "assigned, got null at 2"},
        {"a sound switch without its off picture",
         Edit("ui/hud.json", {"Game", "SoundButton"}, "SoundButton",
              [](json& c) { c["offPicture"] = nullptr; }),
         "data/scene.json: UI/Game/SoundButton: expected its SoundButton's offPicture assigned, "
         "got null"},
        {"a sound switch whose picture's file is gone",
         [](const fs::path& data) { fs::remove(data / "ui/sound-on.svg"); },
         "data/scene.json: UI/Game/SoundButton: expected the file data/ui/sound-on.svg of its "
         "SoundButton's onPicture (SoundOn), got none"},
        {"the level choice's sound switch without its icon",
         Edit("ui/level-choice.json", {"LevelChoice", "SoundButton"}, "SoundButton",
              [](json& c) { c.erase("icon"); }),
         "data/scene.json: UI/LevelChoice/SoundButton: expected its SoundButton's icon assigned, "
         "got null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Compares the whole text, so a second complaint or a changed word fails the case. EXPECT
        // lets the remaining cases run, and the trace above names the one that failed.
        EXPECT_EQ(CheckSpoiled(c.spoil), c.message);
    }
}

TEST_F(UiDataChecksTest, TheProgramStopsOnThemWithExitCodeTwoAndOneLine) {
    // Also the set-up for the run below: it leaves the copy with level 15, one past the
    // catalogue's 14, under Path("data").
    EXPECT_EQ(CheckSpoiled(Edit("ui/level-choice.json",
                                {"LevelChoice", "Content", "LevelsCard", "Level7"}, "LevelButton",
                                [](json& c) { c["levelNumber"] = 15; })),
              "data/scene.json: UI/LevelChoice/Content/LevelsCard/Level7: expected levelNumber a "
              "level of the catalogue (1 to 14), got 15");
    // The time limit matters if the program accepts the data: it then ends by itself instead of
    // playing on.
    const auto run = Run({"--headless", "--data", Path("data").string(), "--max-seconds", "1"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(test_support::Lines(run.err), 1u) << run.err;
    // Looks for the object's name alone; the exact wording is already held by the comparison at
    // the top of this test.
    EXPECT_NE(run.err.find("Level7"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace app
