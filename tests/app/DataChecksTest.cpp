/*
 * Writes small JSON data folders to disk, loads them through CheckDataFolder and compares the
 * returned error text with the expected one, where "" means the data passes. DataSet builds a good
 * folder in memory; a test changes one aspect of it, and the fixture writes it to a temporary
 * directory and checks it. The changes address components and children by position, so the order
 * in which the builders list them is part of the contract with the expected JSON paths. Two tests
 * read the real data folder instead, one of them to confirm that the levels can be unlocked in
 * order.
 */
#include "app/DataChecks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "CheckDataFolder.h"
#include "app/GameComponents.h"
#include "host/HostComponents.h"
#include "host/data/AssetLibrary.h"
#include "host/data/DataReader.h"
#include "host/data/SceneLoader.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

std::string Check(const fs::path& dir) {
    return test_support::CheckDataFolder(dir);
}

// Component order matters to the tests: 0 is the Rigidbody, 1 the BoxCollider, 2 the Object, 3 the
// ColliderTriggerSetter and 4 the ObjectMerger. An appended component therefore shows up as
// /components/5 in an error. The setter's "." means the piece's root, and together with "Handle"
// it covers both solid colliders; leaving one out is an error.
json Piece(const std::string& type) {
    return {{"name", type},
            {"layer", "object"},
            {"components",
             {{{"type", "Rigidbody"}, {"mass", 1}, {"isKinematic", true}},
              {{"type", "BoxCollider"}, {"size", {0.8, 0.8, 0.8}}},
              {{"type", "Object"}, {"objectType", type}, {"trailParticles", {{"object", "Trail"}}}},
              {{"type", "ColliderTriggerSetter"}, {"boxColliders", {".", "Handle"}}},
              {{"type", "ObjectMerger"}}}},
            {"children",
             {{{"name", "Handle"},
               {"layer", "object"},
               {"position", {0, 0.5, 0}},
               {"components", {{{"type", "BoxCollider"}, {"size", {0.3, 0.2, 0.2}}}}}},
              {{"name", "Trail"},
               {"components",
                {{{"type", "ParticleEffect"}, {"shape", "Trail"}, {"playOnCreate", false}}}}}}}};
}

// A special piece of `type`: a piece with `component` (its fields filled in) on its root and
// `children` below it.
json Special(const std::string& type, json component, json children = json::array()) {
    json piece = Piece(type);
    // Lands behind the five components from Piece, at index 5, which the expected paths for saws,
    // rockets and gasoline cans rely on.
    piece["components"].push_back(std::move(component));
    // The children parameter is this function's own copy, so its elements can be moved out. They
    // follow Handle and Trail, so the first one gets index 2.
    for (auto& child : children) {
        piece["children"].push_back(std::move(child));
    }
    return piece;
}

// The name Edge is what the saw cases put in sawCollider. The collider starts disabled, and the
// checks want a trigger that the piece's ColliderTriggerSetter does not list; passing false breaks
// the first of these rules.
json SawBlade(bool trigger = true) {
    return {
        {"name", "Edge"},
        {"layer", "object"},
        {"components", {{{"type", "BoxCollider"}, {"isTrigger", trigger}, {"enabled", false}}}}};
}

// Both kinds remove themselves when done, but a looping effect does not end. The confetti may
// loop, while the effects in kEffects must not.
json Effect(const std::string& name, bool looping) {
    return {{"name", name},
            {"components",
             {{{"type", "ParticleEffect"}, {"looping", looping}, {"destroyWhenDone", true}}}}};
}

// The order fixes the indices in the resource table, so entry 1 is Coffee. Chocolate is not drawn
// by the levels built below, yet its template is still checked.
const std::vector<std::string> kPieces{"BankIron", "Coffee", "Chocolate"};
// These are field names of SceneResources. Dropping the leading underscore gives the template
// name, so _boomPrefab refers to boomPrefab and the file templates/boomPrefab.json.
const std::vector<std::string> kEffects{"_confettiMergePrefab",      "_endLevelObjectDestroyPrefab",
                                        "_paintBombExplosionPrefab", "_boomPrefab",
                                        "_deadByChainSawPrefab",     "_fireExplosionPrefab",
                                        "_hitEffectPrefab"};

// The smallest data set the game accepts: three piece types, the environment, the effects,
// and a catalogue of fourteen levels that draw two of the types.
struct DataSet {
    // The key becomes the file name under templates and is the name that "template" references
    // use.
    std::map<std::string, json> templates;
    // Object 0 holds the resources and object 1 the level catalogue; the spoiling functions and
    // AddPiece reach into them by these indices.
    json scene;
    json levels;

    DataSet() {
        for (const auto& type : kPieces) {
            templates[type] = Piece(type);
        }
        // The transporter field names the Belt child, so renaming one without the other would
        // leave the environment without its conveyor.
        templates["Environment"] = {
            {"name", "Environment"},
            {"components", {{{"type", "LevelEnvironment"}, {"transporter", "Belt"}}}},
            {"children",
             {{{"name", "Floor"}, {"components", {{{"type", "BoxCollider"}, {"size", {5, 1, 2}}}}}},
              {{"name", "Belt"}, {"position", {0, 10, 1}}}}}};
        templates["Confetti"] = Effect("Confetti", true);
        for (const auto& field : kEffects) {
            templates[field.substr(1)] = Effect(field.substr(1), false);
        }
        // WorldText sits at index 0 and Message2 at index 1. The "." in messageText points at the
        // message's own object, which carries the WorldText.
        templates["Message"] = {
            {"name", "Message"},
            {"components",
             {{{"type", "WorldText"}}, {{"type", "Message2"}, {"messageText", "."}}}}};

        json resources = {{"type", "SceneResources"},
                          {"levelEnvironmentPrefab", {{"template", "Environment"}}},
                          {"_confettiPrefab", {{"template", "Confetti"}}},
                          {"scoreMessagePrefab", {{"template", "Message"}}},
                          {"objects", json::array()}};
        for (const auto& field : kEffects) {
            resources[field] = {{"template", field.substr(1)}};
        }
        for (const auto& type : kPieces) {
            resources["objects"].push_back(
                {{"objectPrefab", {{"template", type}}}, {"objectType", type}});
        }
        // The $include pulls the catalogue from a separate file, so level errors name
        // data/levels.json and use paths that start at that file's root, such as /3/levelNumber.
        scene = {
            {"objects",
             {{{"name", "Resources"}, {"components", {resources}}},
              {{"name", "Catalogue"},
               {"components",
                {{{"type", "LevelsParameters"}, {"_levels", {{"$include", "levels.json"}}}}}}}}}};
        levels = json::array();
        // Levels 1 to 10 are simple and have 0 lives; 11 to 14 are endless and have 3, since an
        // endless level needs at least one. Paths count from 0, so level 11 is levels[10] and is
        // reported under /10.
        for (int n = 1; n <= 14; ++n) {
            levels.push_back({{"levelNumber", n},
                              {"toLevelEndPoints", 1000 * n},
                              {"lifes", n > 10 ? 3 : 0},
                              {"timeScale", 1.0},
                              {"transporterSpeed", 2.0},
                              {"isEndless", n > 10},
                              {"scoreToOpen", 0},
                              {"objects",
                               {{{"objectType", "BankIron"}, {"chance", 1}},
                                {{"objectType", "Coffee"}, {"chance", 2}}}}});
        }
    }

    // A piece template the resources hand out (and so the checks look at).
    void AddPiece(const std::string& type, json piece) {
        // A piece needs both its template and an entry in the resource table. The first piece
        // added this way becomes entry 3, after the three in kPieces.
        templates[type] = std::move(piece);
        scene["objects"][0]["components"][0]["objects"].push_back(
            {{"objectPrefab", {{"template", type}}}, {"objectType", type}});
    }

    // Produces the layout the loader reads: scene.json and levels.json at the top and one file per
    // template below templates. Files from an earlier call are not removed here; CheckData clears
    // the folder first.
    void Write(const fs::path& dir) const {
        fs::create_directories(dir / "templates");
        for (const auto& [name, value] : templates) {
            // The temporary stream closes at the end of the statement, so the file is complete
            // before the loader opens it.
            std::ofstream(dir / "templates" / (name + ".json")) << value.dump(2);
        }
        std::ofstream(dir / "scene.json") << scene.dump(2);
        std::ofstream(dir / "levels.json") << levels.dump(2);
    }
};

struct BadCase {
    const char* what;
    // Receives a fresh, good DataSet and changes it in place before it is written.
    std::function<void(DataSet&)> spoil;
    const char* message;  // the whole error, file and path included
};

class DataChecksTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id and a random number keep test runs going on at the same time out of each
        // other's folders.
        _dir = fs::temp_directory_path() / ("heapfall-datachecks-" + std::to_string(getpid()) +
                                            "-" + std::to_string(std::random_device{}()));
    }
    void TearDown() override {
        // With an error_code a failed removal does not throw. Removing a folder that was not
        // created, as in the tests on the real data, is not an error.
        std::error_code ec;
        fs::remove_all(_dir, ec);
    }

    std::string CheckData(const DataSet& data) {
        std::error_code ec;
        // Clears what the previous case wrote; otherwise an extra template such as ChainSaw.json
        // would still be there for the next one.
        fs::remove_all(_dir, ec);
        data.Write(_dir);
        return Check(_dir);
    }

    // Each case spoils the smallest good data set in one way and names the whole message.
    void ExpectEach(const std::vector<BadCase>& cases) {
        // Each round builds its own DataSet, so changes do not add up. EXPECT_EQ lets the
        // remaining cases run after a mismatch, and the trace says which case it was.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            DataSet data;
            c.spoil(data);
            EXPECT_EQ(CheckData(data), c.message);
        }
    }

    fs::path _dir;
};

TEST_F(DataChecksTest, TheRealDataPasses) {
    // The path macro has to be defined by the build and names the data folder in the source tree.
    EXPECT_EQ(Check(HEAPFALL_SOURCE_DATA_DIR), "");
}

// Every passed level adds at least its target to the stored total, so a level that opens at most
// at the targets of the simple levels before it is open to a player who passed them in order; the
// endless panel opens with its first level once all simple levels are passed, the later endless
// levels one after another as endless games add to the total.
TEST_F(DataChecksTest, APlayerWhoPassesTheLevelsInOrderCanOpenTheNextOne) {
    const fs::path data = HEAPFALL_SOURCE_DATA_DIR;
    const json levels = json::parse(std::ifstream(data / "levels.json"));
    // Starting at 0 means the first simple level must open without points. With targets of 1000
    // and 2000 before it, a third level may ask for at most 3000.
    int64_t passed = 0;  // the least total of the simple levels so far
    // Negative until an endless level has been met; this also marks the first one for the extra
    // check below.
    int64_t endlessOpen = -1;
    for (const json& level : levels) {
        SCOPED_TRACE(level.dump());
        const int64_t open = level.at("scoreToOpen");
        if (!level.at("isEndless").get<bool>()) {
            // Compared before the level's own target is added, because points from a level cannot
            // help to open that same level.
            EXPECT_LE(open, passed);
            passed += level.at("toLevelEndPoints").get<int64_t>();
        } else {
            if (endlessOpen < 0) {
                // Uses the total gathered so far, so simple levels count towards this limit only
                // if they stand before the endless ones in the list.
                EXPECT_LE(open, passed);  // the first one, at the end of the simple levels
            }
            // Later endless levels may ask for the same score or more, but not less. For the first
            // one the bound is just the starting -1.
            EXPECT_GE(open, endlessOpen);
            endlessOpen = open;
        }
    }
    // Searches the UI file depth first and returns the lock score of the first
    // LevelEndlessPanelLock it meets. It is a std::function captured by reference so that the
    // lambda can call itself by name.
    std::function<std::optional<int64_t>(const json&)> panel =
        [&](const json& j) -> std::optional<int64_t> {
        // The is_object test must come first because value() throws on other kinds of JSON. An
        // object without a type yields "" and is searched further.
        if (j.is_object() && j.value("type", "") == "LevelEndlessPanelLock") {
            return j.at("scoreToOpen").get<int64_t>();
        }
        if (j.is_object() || j.is_array()) {
            // Iterating over a JSON object visits its values, so objects and arrays share this
            // loop; plain values end the recursion.
            for (const json& child : j) {
                if (auto found = panel(child)) {
                    return found;
                }
            }
        }
        return std::nullopt;
    };
    const auto panelOpen = panel(json::parse(std::ifstream(data / "ui" / "level-choice.json")));
    // Stops the test if the panel is missing, since reading an empty optional on the next line
    // would be undefined.
    ASSERT_TRUE(panelOpen.has_value());
    EXPECT_LE(*panelOpen, passed);
}

TEST_F(DataChecksTest, TheSmallestGoodDataPasses) {
    // The baseline for the tables below: if the unchanged set did not pass, a spoiled case could
    // fail for a reason other than its own change.
    EXPECT_EQ(CheckData(DataSet{}), "");
}

TEST_F(DataChecksTest, ASimpleLevelWithNoPointTargetIsAcceptedItEndsAtOnce) {
    DataSet data;
    // Both changed levels are simple ones, and neither a target of 0 nor a negative one is
    // refused.
    data.levels[0]["toLevelEndPoints"] = 0;
    data.levels[1]["toLevelEndPoints"] = -5;
    EXPECT_EQ(CheckData(data), "");
}

TEST_F(DataChecksTest, EachBrokenExpectationIsNamedWithFileAndPath) {
    // The whole message is compared, so a change to the wording, the file name or the path in the
    // checks must be repeated here. A number already used is reported as a duplicate (2 at index
    // 3), while an unused one in the wrong place is reported as out of order (40 at index 2). The
    // chance case adds 1 and 2147483647 and expects 2147483648 in the message, so the sum must not
    // wrap at 32 bits.
    const std::vector<BadCase> cases{
        {"duplicate level number", [](DataSet& d) { d.levels[3]["levelNumber"] = 2; },
         "data/levels.json: /3/levelNumber: expected a level number not used before, got 2"},
        {"levels out of order", [](DataSet& d) { d.levels[2]["levelNumber"] = 40; },
         "data/levels.json: /2/levelNumber: expected level 3 (levels count up from 1 in list "
         "order), got 40"},
        {"a level missing at the end", [](DataSet& d) { d.levels.erase(13); },
         "data/levels.json: /: expected the levels 1 to 14, got 13 levels"},
        {"conveyor speed 0", [](DataSet& d) { d.levels[5]["transporterSpeed"] = 0; },
         "data/levels.json: /5/transporterSpeed: expected a conveyor speed above 0 and at most 20, "
         "got 0"},
        {"negative conveyor speed", [](DataSet& d) { d.levels[0]["transporterSpeed"] = -1.5; },
         "data/levels.json: /0/transporterSpeed: expected a conveyor speed above 0 and at most 20, "
         "got -1.5"},
        {"time scale 0", [](DataSet& d) { d.levels[1]["timeScale"] = 0; },
         "data/levels.json: /1/timeScale: expected a time scale above 0 and at most 10, got 0"},
        {"belt running backwards",
         [](DataSet& d) {
             // Each value is in range by itself, but 0.5 + 1 - 1.5 is exactly 0, and the combined
             // speed must be above 0.
             d.levels[4]["transporterSpeed"] = 0.5;
             d.levels[4]["timeScale"] = 1.5;
         },
         "data/levels.json: /4/timeScale: expected transporterSpeed + 1 - timeScale above 0, got "
         "timeScale 1.5 with transporterSpeed 0.5"},
        {"one plain type only",
         [](DataSet& d) { d.levels[7]["objects"][1]["objectType"] = "BankIron"; },
         "data/levels.json: /7/objects: expected at least two piece types other than ChainSaw "
         "and Dinamit with a chance of 1 or more, got 1"},
        {"the second type has chance 0",
         [](DataSet& d) { d.levels[8]["objects"][1]["chance"] = 0; },
         "data/levels.json: /8/objects: expected at least two piece types other than ChainSaw "
         "and Dinamit with a chance of 1 or more, got 1"},
        {"chances too large for the draw list",
         [](DataSet& d) { d.levels[8]["objects"][1]["chance"] = 2147483647; },
         "data/levels.json: /8/objects: expected chances that add up to at most 10000, got "
         "2147483648"},
        {"specials do not count as plain types",
         [](DataSet& d) {
             // Both specials get a template and a table entry so that the level names known types,
             // leaving the count of plain types as the rule that is broken.
             d.templates["ChainSaw"] = Piece("ChainSaw");
             d.templates["Dinamit"] = Piece("Dinamit");
             for (const char* type : {"ChainSaw", "Dinamit"}) {
                 d.scene["objects"][0]["components"][0]["objects"].push_back(
                     {{"objectPrefab", {{"template", type}}}, {"objectType", type}});
             }
             // Of the three drawable types only BankIron counts as plain, so the message reports 1
             // although the chances add up to 5.
             d.levels[9]["objects"] = {{{"objectType", "BankIron"}, {"chance", 3}},
                                       {{"objectType", "ChainSaw"}, {"chance", 1}},
                                       {{"objectType", "Dinamit"}, {"chance", 1}}};
         },
         "data/levels.json: /9/objects: expected at least two piece types other than ChainSaw "
         "and Dinamit with a chance of 1 or more, got 1"},
        {"drawable type without a template",
         [](DataSet& d) {
             // Becomes the third entry of level 11, hence /10/objects/2. Sword is reported by
             // name, unlike the number 99 in the range test, which belongs to no type.
             d.levels[10]["objects"].push_back({{"objectType", "Sword"}, {"chance", 1}});
         },
         "data/levels.json: /10/objects/2/objectType: expected a type with a piece template in "
         "SceneResources objects, got Sword"},
        {"piece without a body", [](DataSet& d) { d.templates["Coffee"]["components"].erase(0); },
         "data/templates/Coffee.json: /components: expected a Rigidbody on the piece's root"},
        {"piece with a dynamic body",
         [](DataSet& d) { d.templates["Coffee"]["components"][0]["isKinematic"] = false; },
         "data/templates/Coffee.json: /components/0/isKinematic: expected true (a piece rides the "
         "conveyor until it is thrown), got false"},
        {"piece without Object",
         [](DataSet& d) { d.templates["Chocolate"]["components"].erase(2); },
         "data/templates/Chocolate.json: /components: expected an Object component on the "
         "piece's root"},
        {"piece without ColliderTriggerSetter",
         [](DataSet& d) { d.templates["BankIron"]["components"].erase(3); },
         "data/templates/BankIron.json: /components: expected a ColliderTriggerSetter on the "
         "piece or below it"},
        {"solid collider left out of the setter",
         [](DataSet& d) {
             // The root's collider stays listed while the one on Handle is dropped, so the error
             // points at Handle's collider and not at the setter. json::array keeps the single
             // name a list.
             d.templates["BankIron"]["components"][3]["boxColliders"] = json::array({"."});
         },
         "data/templates/BankIron.json: /children/0/components/0: expected a solid collider "
         "listed in the piece's ColliderTriggerSetter"},
        {"table entry naming the wrong template",
         [](DataSet& d) {
             // Entry 1 still says Coffee but now hands out the BankIron template. The error is
             // placed at objectType, although the changed field is objectPrefab.
             d.scene["objects"][0]["components"][0]["objects"][1]["objectPrefab"]["template"] =
                 "BankIron";
         },
         "data/scene.json: /objects/0/components/0/objects/1/objectType: expected the type of "
         "the template's Object (BankIron), got Coffee"},
        {"environment without its conveyor",
         [](DataSet& d) { d.templates["Environment"]["components"][0]["transporter"] = nullptr; },
         "data/templates/Environment.json: /components/0/transporter: expected the conveyor "
         "object of the environment, got null"},
        {"no environment template",
         [](DataSet& d) { d.scene["objects"][0]["components"][0].erase("levelEnvironmentPrefab"); },
         "data/scene.json: /objects/0/components/0/levelEnvironmentPrefab: expected the "
         "level-environment template, got null"},
        {"an effect that never removes itself",
         [](DataSet& d) { d.templates["hitEffectPrefab"] = Effect("hitEffectPrefab", true); },
         "data/templates/hitEffectPrefab.json: /components/0: expected an effect that ends and "
         "removes itself (looping false, destroyWhenDone true)"},
        {"a saw without its blade",
         [](DataSet& d) {
             // Leaves out sawCollider, which is then reported as null.
             d.AddPiece("ChainSaw", Special("ChainSaw", {{"type", "ChainSaw"}, {"workTime", 1}}));
         },
         "data/templates/ChainSaw.json: /components/5/sawCollider: expected the saw's blade, a "
         "BoxCollider of the saw, got null"},
        {"a solid blade",
         [](DataSet& d) {
             json saw = Special("ChainSaw", {{"type", "ChainSaw"}, {"sawCollider", "Edge"}},
                                json::array({SawBlade(false)}));
             // A solid collider missing from the setter would be an error of its own, so Edge is
             // listed too. That breaks the rule of the next case as well, and the expected message
             // shows that the trigger flag is reported first.
             saw["components"][3]["boxColliders"].push_back("Edge");
             d.AddPiece("ChainSaw", saw);
         },
         "data/templates/ChainSaw.json: /components/5/sawCollider: expected a blade that is a "
         "trigger volume (isTrigger true)"},
        {"a blade the throw switches on",
         [](DataSet& d) {
             json saw = Special("ChainSaw", {{"type", "ChainSaw"}, {"sawCollider", "Edge"}},
                                json::array({SawBlade()}));
             // The blade is a proper trigger this time; being listed in the setter is what makes
             // the throw switch it on.
             saw["components"][3]["boxColliders"].push_back("Edge");
             d.AddPiece("ChainSaw", saw);
         },
         "data/templates/ChainSaw.json: /components/5/sawCollider: expected a blade the throw "
         "leaves off (not in the piece's ColliderTriggerSetter)"},
        {"a splatter without its image",
         [](DataSet& d) {
             d.templates["Coffee"]["components"].push_back({{"type", "Splatter"}});
         },
         "data/templates/Coffee.json: /components/5/splatSpriteObject: expected the splat "
         "image, an object of the piece with a SpriteRenderer"},
        {"a splat image that is no sprite",
         [](DataSet& d) {
             // Handle exists in the piece but has no SpriteRenderer, and the message is the same
             // as for a missing reference.
             d.templates["Coffee"]["components"].push_back(
                 {{"type", "Splatter"}, {"splatSpriteObject", "Handle"}});
         },
         "data/templates/Coffee.json: /components/5/splatSpriteObject: expected the splat "
         "image, an object of the piece with a SpriteRenderer"},
        {"a rocket without smoke",
         [](DataSet& d) {
             d.AddPiece("Dinamit", Special("Dinamit", {{"type", "RocketLauncher"}}));
         },
         "data/templates/Dinamit.json: /components/5/rocketSmoke: expected the rocket's smoke, "
         "a ParticleEffect of the piece"},
        {"a gasoline can that reaches nothing",
         [](DataSet& d) {
             // No explosionRadius is given and the message reports 0, so an omitted radius is
             // refused here. The range test covers a radius written as 0, which gives a different
             // message.
             d.AddPiece("Gasoline", Special("Gasoline", {{"type", "GasolineBomb"}}));
         },
         "data/templates/Gasoline.json: /components/5/explosionRadius: expected an explosion "
         "radius above 0, got 0"},
        {"a Destructor below the body's object, where the blast does not look",
         [](DataSet& d) {
             // Handle already has a BoxCollider at index 0, so the misplaced Destructor is
             // reported at index 1 of that child.
             d.templates["Coffee"]["children"][0]["components"].push_back({{"type", "Destructor"}});
         },
         "data/templates/Coffee.json: /children/0/components/1: expected Destructor on the "
         "piece's root, where the body's reports reach it"},
        {"a score message without Message2",
         [](DataSet& d) {
             // Replaces the whole template, so there is no components list left, yet the error
             // path still ends in /components.
             d.templates["Message"] = {{"name", "Message"}};
         },
         "data/templates/Message.json: /components: expected a Message2 component on the score "
         "message's root"},
        {"a score message without its text",
         [](DataSet& d) { d.templates["Message"]["components"][1].erase("messageText"); },
         "data/templates/Message.json: /components/1/messageText: expected the message's "
         "WorldText, got null"},
        {"an effect with an emitter that loops",
         [](DataSet& d) {
             // The root effect still ends, but a looping child emitter would keep the whole effect
             // alive, so the child is the one reported.
             d.templates["boomPrefab"]["children"] = {
                 {{"name", "Smoke"},
                  {"components", {{{"type", "ParticleEffect"}, {"looping", true}}}}}};
         },
         "data/templates/boomPrefab.json: /children/0/components/0/looping: expected false (the "
         "effect removes itself once every emitter has ended), got true"},
        {"catalogue written in the scene file",
         [](DataSet& d) {
             // Works on a copy and puts it in place of the $include. The error must then name
             // scene.json with the full path down to /_levels/12, while levels.json on disk stays
             // good.
             json levels = d.levels;
             levels[12]["timeScale"] = -2;
             d.scene["objects"][1]["components"][0]["_levels"] = levels;
         },
         "data/scene.json: /objects/1/components/0/_levels/12/timeScale: expected a time scale "
         "above 0 and at most 10, got -2"},
        {"no catalogue at all", [](DataSet& d) { d.scene["objects"].erase(1); },
         "data/scene.json: /objects: expected an object with a LevelsParameters component"},
    };
    ExpectEach(cases);
}

// Values that load as the right kind but make no sense for the game or its physics: each is
// refused naming its file, JSON path and the range it must lie in.
TEST_F(DataChecksTest, ValuesOutOfRangeAreNamedWithFilePathAndRange) {
    // The json& return type is needed: with a plain auto return the caller would change a copy and
    // the data would stay good.
    auto component = [](DataSet& d, const std::string& piece, size_t index) -> json& {
        return d.templates[piece]["components"][index];
    };
    // Spoils the data with a third scene object that has this one component.
    auto sceneWith = [](json added) {
        // The component is captured by value because the returned function runs later, when the
        // parameter no longer exists. Extra follows Resources and Catalogue, which gives the
        // /objects/2 paths.
        return [added](DataSet& d) {
            d.scene["objects"].push_back({{"name", "Extra"}, {"components", {added}}});
        };
    };
    // Spoils the data with one more component on the Coffee piece, its sixth.
    auto coffeeWith = [](json added) {
        // Appended after the five components of Piece, so errors name /components/5 of
        // Coffee.json.
        return [added](DataSet& d) { d.templates["Coffee"]["components"].push_back(added); };
    };
    // Several cases hold a reference to the component helper above, so the table must be used
    // inside this test. The ranges differ in whether 0 is allowed: an effect duration may be 0 and
    // only -1 is refused, while a particle lifetime of 0 is already an error. The lives case uses
    // index 12, level 13, because simple levels pass with 0 lives.
    const std::vector<BadCase> cases{
        {"conveyor speed 1e38", [](DataSet& d) { d.levels[2]["transporterSpeed"] = 1e38; },
         "data/levels.json: /2/transporterSpeed: expected a conveyor speed above 0 and at most "
         "20, got 1e+38"},
        {"time scale 50", [](DataSet& d) { d.levels[3]["timeScale"] = 50; },
         "data/levels.json: /3/timeScale: expected a time scale above 0 and at most 10, got 50"},
        {"endless level without lives", [](DataSet& d) { d.levels[12]["lifes"] = 0; },
         "data/levels.json: /12/lifes: expected from 1 to 99 lives for an endless level, got 0"},
        {"a type number that names no type",
         [](DataSet& d) { d.levels[4]["objects"][0]["objectType"] = 99; },
         "data/levels.json: /4/objects/0/objectType: expected a type with a piece template in "
         "SceneResources objects, got 99 (no such type)"},
        {"mass 0", [&](DataSet& d) { component(d, "Coffee", 0)["mass"] = 0; },
         "data/templates/Coffee.json: /components/0/mass: expected a number above 0 and at most "
         "1000000, got number 0"},
        {"negative mass", [&](DataSet& d) { component(d, "Coffee", 0)["mass"] = -2; },
         "data/templates/Coffee.json: /components/0/mass: expected a number above 0 and at most "
         "1000000, got number -2"},
        {"negative friction", [&](DataSet& d) { component(d, "Coffee", 0)["friction"] = -0.5; },
         "data/templates/Coffee.json: /components/0/friction: expected a number from 0 to 10, "
         "got number -0.5"},
        {"restitution 50", [&](DataSet& d) { component(d, "Coffee", 0)["restitution"] = 50; },
         "data/templates/Coffee.json: /components/0/restitution: expected a number from 0 to 1, "
         "got number 50"},
        {"platform of size 0",
         [](DataSet& d) {
             // Only the middle number is wrong, so the path goes down to the single array element,
             // /size/1.
             d.templates["Environment"]["children"][0]["components"][0]["size"] = {5, 0, 2};
         },
         "data/templates/Environment.json: /children/0/components/0/size/1: expected a number "
         "above 0 and at most 10000, got number 0"},
        {"platform at 3e38",
         [](DataSet& d) {
             // 3e38 is still a finite float, as the largest is about 3.4e38, so a test for
             // infinity alone would let it through.
             d.templates["Environment"]["children"][0]["position"] = {0, 3e38, 0};
         },
         "data/templates/Environment.json: /children/0/position/1: expected a number from "
         "-100000 to 100000, got number 3e+38"},
        {"scale 0", [](DataSet& d) { d.templates["Coffee"]["scale"] = 0; },
         "data/templates/Coffee.json: /scale: expected a number above 0 and at most 10000, got "
         "number 0"},
        {"sphere of radius 0", coffeeWith({{"type", "SphereCollider"}, {"radius", 0}}),
         "data/templates/Coffee.json: /components/5/radius: expected a number above 0 and at "
         "most 10000, got number 0"},
        {"cylinder of negative radius",
         coffeeWith({{"type", "MeshCollider"}, {"primitive", "cylinder"}, {"radius", -0.3}}),
         "data/templates/Coffee.json: /components/5/radius: expected a number above 0 and at "
         "most 10000, got number -0.3"},
        {"collider cylinder of 0 segments",
         coffeeWith({{"type", "MeshCollider"}, {"primitive", "cylinder"}, {"segments", 0}}),
         "data/templates/Coffee.json: /components/5/segments: expected a number from 3 to 256, "
         "got number 0"},
        {"drawn cylinder of negative segments",
         coffeeWith({{"type", "MeshRenderer"}, {"primitive", "cylinder"}, {"segments", -4}}),
         "data/templates/Coffee.json: /components/5/segments: expected a number from 3 to 256, "
         "got number -4"},
        {"negative effect duration",
         [&](DataSet& d) { component(d, "boomPrefab", 0)["duration"] = -1; },
         "data/templates/boomPrefab.json: /components/0/duration: expected a number from 0 to "
         "3600, got number -1"},
        {"particles that live no time",
         [&](DataSet& d) { component(d, "boomPrefab", 0)["lifetime"] = 0; },
         "data/templates/boomPrefab.json: /components/0/lifetime: expected a number above 0 and "
         "at most 3600, got number 0"},
        {"negative particle count",
         [&](DataSet& d) { component(d, "boomPrefab", 0)["maxParticles"] = -1; },
         "data/templates/boomPrefab.json: /components/0/maxParticles: expected a number from 0 "
         "to 100000, got number -1"},
        {"negative shake time", sceneWith({{"type", "CameraShake"}, {"_shakeTime", -0.3}}),
         "data/scene.json: /objects/2/components/0/_shakeTime: expected a number from 0 to 60, "
         "got number -0.3"},
        {"camera of size 0", sceneWith({{"type", "Camera"}, {"orthographicSize", 0}}),
         "data/scene.json: /objects/2/components/0/orthographicSize: expected a number above 0 "
         "and at most 10000, got number 0"},
        {"text of size 0", sceneWith({{"type", "TextLabel"}, {"fontSize", 0}}),
         "data/scene.json: /objects/2/components/0/fontSize: expected a number above 0 and at "
         "most 1000, got number 0"},
        {"a saw that runs a negative time", sceneWith({{"type", "ChainSaw"}, {"workTime", -2.5}}),
         "data/scene.json: /objects/2/components/0/workTime: expected a number from 0 to 600, "
         "got number -2.5"},
        {"a blast of radius 0", sceneWith({{"type", "GasolineBomb"}, {"explosionRadius", 0}}),
         "data/scene.json: /objects/2/components/0/explosionRadius: expected a number above 0 "
         "and at most 100, got number 0"},
    };
    // The scene cases are loaded as plain scene objects, not pieces: the saw here has no blade,
    // but the expected error concerns its workTime.
    ExpectEach(cases);
}

}  // namespace
}  // namespace app
