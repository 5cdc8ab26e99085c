// The screens of the scene data, played through presses on their buttons' rectangles: the
// level end goes on to the next level, game over restarts, the level choice starts a level,
// and no press is also a throw. Presses, locked buttons and the prize are heard, and the sound
// switch turns the sound off and on, shows it, and keeps it in the settings file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "host/SqliteTesting.h"
#include "host/audio/RecordingAudio.h"
#include "host/store/Settings.h"
#include "host/testing/HeadlessContext.h"
#include "host/ui/Button.h"
#include "host/ui/Image.h"
#include "host/ui/UiLayout.h"
#include "host/ui/UiText.h"
#include "pieces/TransporterController.h"
#include "presentation/SoundController.h"
#include "rules/EventController.h"
#include "rules/GameController.h"
#include "rules/GameData.h"
#include "rules/LevelProgressSaver.h"
#include "rules/LevelStarter.h"
#include "rules/RulesTestScene.h"
#include "rules/RunStats.h"
#include "rules/StoredKeys.h"
#include "ui/LevelChoiceMenu.h"
#include "ui/MenuController.h"
#include "ui/PrizeWidget.h"
#include "ui/Restart.h"
#include "ui/ScreenPress.h"

namespace game {
namespace {

// These tests load the real scene data and reach screens by their object paths, so renaming or
// moving an object in the data breaks them.
class SceneScreens : public testing::GlobalsReset {
protected:
    void SetUp() override {
        GlobalsReset::SetUp();
        app::RegisterGameComponents();
    }

    // Kept apart from SetUp so that a test can store progress before the scene reads it. With no
    // level passed the scene opens in level 1; with level 1 passed it opens on the level choice.
    void Load() {
        ctx.LoadData(HEAPFALL_SOURCE_DATA_DIR);
        ctx.Step(2);
    }

    // Records the failure with the path, then throws, because a reference has to be returned and
    // there is no object to refer to. The throw ends the test.
    host::SceneObject& Find(const std::string& path) {
        host::SceneObject* object = ctx.Scene().Find(path);
        if (!object) {
            ADD_FAILURE() << "no object " << path;
            throw std::runtime_error(path);
        }
        return *object;
    }

    void Press(const std::string& path) { testing::PressButton(ctx, path); }

    MenuTypes Current() const { return MenuController::instance->CurrentMenu(); }

    // The sounds started since the last call, by name.
    std::vector<std::string> Heard() { return Heard(ctx.Audio()); }
    // Reading also empties the recording, so each call covers only what happened since the one
    // before. The overload with a parameter serves the test that replaces the context's audio with
    // its own.
    static std::vector<std::string> Heard(host::RecordingAudio& audio) {
        std::vector<std::string> names;
        for (const host::SoundStart& s : audio.PlayedSounds()) {
            names.push_back(s.sound);
        }
        audio.ClearPlayed();
        return names;
    }

    // The picture a sound switch shows, by its name in images.json.
    std::string Shows(const std::string& screen) {
        const host::Sprite* shown =
            Find("UI/" + screen + "/SoundButton/Icon").GetComponent<host::Image>()->GetSprite();
        // An icon without a sprite gives an empty name, which then fails the comparison instead of
        // crashing.
        return shown ? shown->name : "";
    }

    host::HeadlessContext ctx;
};

TEST_F(SceneScreens, NextOnTheLevelEndGoesToTheNextLevelAndIsNoThrow) {
    Load();
    ASSERT_EQ(GameData::CurrentLevel(), 1);
    ASSERT_EQ(Current(), MenuTypes::Game) << "a first start goes straight into level 1";
    auto& controller = *GameController::instance;
    // Adds all the points the level needs in one go, which ends it without playing.
    controller.AddPoints(GameData::ToLevelEndPoints(), controller.Object(), "");
    ctx.StepSeconds(1.1f);  // the end after 0.5 s, its screen 0.5 s later
    ASSERT_EQ(Current(), MenuTypes::LevelEnd);
    EXPECT_EQ(Find("UI/LevelEnd/Card/Score").GetComponent<host::UiText>()->Text(),
              "+" + std::to_string(GameData::ToLevelEndPoints()));
    const int32_t countBefore = controller.CollectObjectsCount();
    Press("UI/LevelEnd/Card/NextButton");
    EXPECT_EQ(GameData::CurrentLevel(), 2);
    EXPECT_EQ(Current(), MenuTypes::Game);
    EXPECT_EQ(controller.CollectObjectsCount(), 0) << "a fresh game";
    // Gives a throw wrongly started by the press 30 frames to show up in the count.
    ctx.Step(30);
    EXPECT_LE(controller.CollectObjectsCount(), countBefore) << "the press was not also a throw";
    EXPECT_FALSE(Find("UI/LevelEnd/Card").ActiveSelf()) << "the closed screen's content is off";
}

TEST_F(SceneScreens, RestartOnGameOverPlaysTheLevelAgain) {
    Load();
    // Level 11 is endless, as the check below confirms, so the run ends by losing lives and not by
    // reaching a score.
    LevelStarter::instance->LevelStart(11);
    ctx.Step(2);
    ASSERT_TRUE(GameController::instance->IsEndless());
    // Running out of lives leads to the game over screen, waited for in the same 1.1 s as a level
    // end.
    GameController::instance->SetLifes(0);
    ctx.StepSeconds(1.1f);
    ASSERT_EQ(Current(), MenuTypes::GameOver);
    Press("UI/GameOver/Card/RestartButton");
    EXPECT_EQ(GameData::CurrentLevel(), 11);
    EXPECT_GT(GameController::instance->Lifes(), 0);
    EXPECT_EQ(GameData::CurrentGameState(), GameStateTypes::Started);
    EXPECT_EQ(Current(), MenuTypes::Game);
}

TEST_F(SceneScreens, LevelsOnAnEndScreenLeadToTheLevelChoiceWhoseButtonsStartLevels) {
    // Levels 1 and 2 are stored before loading, so the scene opens on the level choice with level
    // 3 ready to start.
    LevelProgressSaver::SetLevelPassed(1);
    LevelProgressSaver::SetLevelPassed(2);
    ctx.Store().SetInt(StoredKeys::kCurScore, 2000);  // no prize pops up over the levels
    Load();
    ASSERT_EQ(Current(), MenuTypes::LevelChoice);
    Press("UI/LevelChoice/Content/LevelsCard/Level3");
    EXPECT_EQ(GameData::CurrentLevel(), 3);
    ASSERT_EQ(Current(), MenuTypes::Game);

    auto& controller = *GameController::instance;
    controller.AddPoints(GameData::ToLevelEndPoints(), controller.Object(), "");
    ctx.StepSeconds(1.1f);
    ASSERT_EQ(Current(), MenuTypes::LevelEnd);
    Press("UI/LevelEnd/Card/LevelsButton");
    ASSERT_EQ(Current(), MenuTypes::LevelChoice);
    // A locked level takes the press but starts nothing.
    Press("UI/LevelChoice/Content/LevelsCard/Level5");
    EXPECT_EQ(Current(), MenuTypes::LevelChoice);
    EXPECT_EQ(GameData::CurrentLevel(), 3);
    // Level 3 was finished above, so levels 1 to 3 are passed and level 4 starts, while level 5
    // just stayed locked.
    Press("UI/LevelChoice/Content/LevelsCard/Level4");
    EXPECT_EQ(GameData::CurrentLevel(), 4);
}

TEST_F(SceneScreens, RestartingTheSceneBuildsEveryScreenAnewAndKeepsTheProgress) {
    LevelProgressSaver::SetLevelPassed(1);
    Load();
    ASSERT_EQ(Current(), MenuTypes::LevelChoice);
    // A Ref and not a plain pointer: it compares equal to nullptr once its object is destroyed,
    // which is how the test sees that the old controller is gone.
    host::Ref<MenuController> before = MenuController::instance;
    auto& restart = ctx.Create("Restart").AddComponent<Restart>();
    restart.RestartScene();
    // The restart is not checked straight after the call; these frames let the old scene go and
    // the new one be built.
    ctx.Step(2);
    EXPECT_EQ(before, nullptr) << "the old screens are gone";
    ASSERT_NE(MenuController::instance, nullptr) << "the new controller published itself";
    EXPECT_EQ(Current(), MenuTypes::LevelChoice) << "the opening again, with level 1 passed";
    Press("UI/LevelChoice/Content/LevelsCard/Level2");
    EXPECT_EQ(GameData::CurrentLevel(), 2);
}

using Sounds = std::vector<std::string>;

TEST_F(SceneScreens, APressIsHeardALockedLevelSoundsLockedAndThePrizeIsHeard) {
    LevelProgressSaver::SetLevelPassed(1);
    LevelProgressSaver::SetLevelPassed(2);
    // Exactly the score of the first prize, so this also checks that the limit itself counts as
    // reached.
    ctx.Store().SetInt(StoredKeys::kCurScore, LevelChoiceMenu::kFirstPrizeScore);
    Load();
    ASSERT_EQ(Current(), MenuTypes::LevelChoice);
    ctx.StepSeconds(LevelChoiceMenu::kFirstPrizeDelay + 0.1f);
    EXPECT_EQ(Heard(), Sounds{"Prize"}) << "the prize pops up with its sound";
    // Covers the whole time the prize is shown, so the empty list below means that it neither
    // sounds again nor makes a sound on closing.
    ctx.StepSeconds(PrizeWidget::kShownSeconds);
    EXPECT_EQ(Heard(), Sounds{}) << "once";

    Press("UI/LevelChoice/Content/LevelsCard/Level5");
    EXPECT_EQ(Heard(), Sounds{"Locked"});
    EXPECT_EQ(Current(), MenuTypes::LevelChoice);
    Press("UI/LevelChoice/Content/EndlessCard/Cover");
    EXPECT_EQ(Heard(), Sounds{"Locked"}) << "the locked endless panel";
    Press("UI/LevelChoice/Content/LevelsCard/Level3");
    EXPECT_EQ(Heard(), Sounds{"Button"});
    EXPECT_EQ(GameData::CurrentLevel(), 3);
}

TEST_F(SceneScreens, TheInGameSoundSwitchTurnsTheSoundOffAndOnShowsItAndThrowsNothing) {
    Load();
    ASSERT_EQ(Current(), MenuTypes::Game);
    ctx.StepSeconds(1.5f);
    // Makes the later count of zero throws meaningful: if throwing were still disabled here, that
    // check would pass for the wrong reason.
    ASSERT_TRUE(TransporterController::instance->ThrowEnabled()) << "a tap now would throw";
    EXPECT_EQ(Shows("Game"), "SoundOn");
    // Throws away the sounds made since loading, so that the next call hears only the presses on
    // the switch.
    Heard();

    Press("UI/Game/SoundButton");
    EXPECT_FALSE(SoundController::instance->SoundOn());
    // The fallback is true, so a result of false can only come from a stored value.
    EXPECT_FALSE(ctx.Settings().GetBool(SoundController::kSoundOnSetting, true));
    EXPECT_EQ(Shows("Game"), "SoundOff");
    // The press that turns the sound off is silent and the one that turns it on is heard, so the
    // new state decides, not the one before the press.
    EXPECT_EQ(Heard(), Sounds{}) << "the press that turns the sound off is not heard";
    Press("UI/Game/SoundButton");
    EXPECT_TRUE(SoundController::instance->SoundOn());
    EXPECT_EQ(Shows("Game"), "SoundOn");
    EXPECT_EQ(Heard(), Sounds{"Button"}) << "the press that turns it on is";
    EXPECT_EQ(RunStats::throws, 0) << "neither press was a throw";

    // The M key's way, and the other screen's switch, show the state too.
    SoundController::instance->ToggleSound();
    // The change did not come through the button, so the icon is read after a frame has passed.
    ctx.Step(1);
    EXPECT_EQ(Shows("Game"), "SoundOff");
    MenuController::instance->ShowMenu(MenuTypes::LevelChoice);
    ctx.Step(1);
    EXPECT_EQ(Shows("LevelChoice"), "SoundOff");

    MenuController::instance->ShowMenu(MenuTypes::Game);
    ctx.StepSeconds(0.5f);
    // The middle of the screen lies away from the switch. This is the counterpart of the zero
    // above: it shows that a tap does throw in this state.
    ctx.Tap(glm::vec2(ctx.Scene().ScreenSize()) * 0.5f);
    ctx.Step(2);
    EXPECT_EQ(RunStats::throws, 1) << "a tap beside the switch throws";
}

// Sets an environment variable for its lifetime.
class ScopedEnv {
public:
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may no longer be valid after it.
    ScopedEnv(const char* name, const std::string& value) : _name(name) {
        if (const char* old = std::getenv(name)) {
            _old = old;
        }
        setenv(name, value.c_str(), 1);
    }
    // Tells a variable that was unset from one that was set to an empty text: the first is removed
    // again, the second gets its empty value back.
    ~ScopedEnv() {
        if (_old) {
            setenv(_name, _old->c_str(), 1);
        } else {
            unsetenv(_name);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive this object; a string literal does.
    const char* _name;
    std::optional<std::string> _old;
};

TEST_F(SceneScreens, TheSwitchsChoiceIsKeptInTheSettingsFileAcrossARestart) {
    host::TempDir dir;
    // Must come before the default settings path is asked for, so that the file lands in the
    // temporary directory. As it is declared after the directory, the variable is restored before
    // the directory goes.
    ScopedEnv config("XDG_CONFIG_HOME", dir.path().string());
    std::string warning;
    auto settings = host::Settings::OpenFile(host::DefaultSettingsPath(), &warning);
    host::Settings::SetCurrent(&settings);
    LevelProgressSaver::SetLevelPassed(1);
    ctx.Store().SetInt(StoredKeys::kCurScore, 2000);
    Load();
    ASSERT_EQ(Current(), MenuTypes::LevelChoice);
    Press("UI/LevelChoice/SoundButton");
    EXPECT_FALSE(SoundController::instance->SoundOn());

    // A restart: the audio and the settings made anew from the file, the scene built again.
    host::RecordingAudio audio;
    host::Audio::SetCurrent(&audio);
    // Spells out the file's place in the directory instead of asking for the default path, so the
    // test also fixes where the settings are kept.
    auto reopened = host::Settings::OpenFile(dir.path() / "heapfall/settings.json", &warning);
    EXPECT_EQ(warning, "");
    host::Settings::SetCurrent(&reopened);
    ctx.Create("Restart").AddComponent<Restart>().RestartScene();
    ctx.Step(2);
    ASSERT_EQ(Current(), MenuTypes::LevelChoice);
    // This audio object is new and was never muted by the test, so its state can only come from
    // the reopened settings.
    EXPECT_TRUE(audio.Muted());
    EXPECT_EQ(Shows("LevelChoice"), "SoundOff");
    Press("UI/LevelChoice/SoundButton");
    EXPECT_EQ(Heard(audio), Sounds{"Button"});
    // Opens the file once more to read what was really written. The fallback is false here, so
    // true proves that the value is in the file.
    EXPECT_TRUE(host::Settings::OpenFile(host::DefaultSettingsPath(), &warning)
                    .GetBool(SoundController::kSoundOnSetting, false));

    // The audio and settings objects above are locals that end with this test, while the context
    // lives on, so the current pointers are set back to the context's own.
    host::Audio::SetCurrent(&ctx.Audio());
    host::Settings::SetCurrent(&ctx.Settings());
}

}  // namespace
}  // namespace game
