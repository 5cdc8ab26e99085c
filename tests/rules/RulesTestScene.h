// A small game scene for the rules tests: the screens, the HUD, the effects with probe
// templates, a main camera, and the rules' own components with their scene data filled in the
// way the loader does it.
#pragma once

#include <gtest/gtest.h>

#include <glm/vec3.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/GameComponents.h"
#include "host/LoadField.h"
#include "host/data/DataReader.h"
#include "host/data/FieldTraits.h"
#include "host/render/Camera.h"
#include "host/scene/Scene.h"
#include "host/testing/HeadlessContext.h"
#include "presentation/EffectsController.h"
#include "presentation/EffectsProbe.h"
#include "presentation/SceneResources.h"
#include "rules/EventController.h"
#include "rules/GameController.h"
#include "rules/GameData.h"
#include "rules/LevelEnvironment.h"
#include "rules/LevelStarter.h"
#include "rules/LevelsParameters.h"
#include "rules/RunStats.h"
#include "ui/HudController.h"
#include "ui/MenuController.h"
#include "ui/TestScreens.h"

namespace game::testing {

// Static state that outlives a scene; every test starts and ends with it at process start.
inline void ResetGlobals() {
    GameData::ResetForTests();
    EventController::ResetForTests();
    RunStats::Reset();
    LevelStarter::openingLevel.reset();
}

class GlobalsReset : public ::testing::Test {
protected:
    void SetUp() override { ResetGlobals(); }
    void TearDown() override { ResetGlobals(); }
};

// Counts the global events through plain-function handlers.
struct EventLog {
    static inline int levelStarts = 0;
    static inline int levelEnds = 0;
    static inline std::vector<float> upKonveier;
    static inline std::vector<MenuTypes> menusShown;  // every screen shown, in order
    static inline int widgetsShown = 0;

    static void OnLevelStart() { ++levelStarts; }
    static void OnLevelEnd() { ++levelEnds; }
    static void OnUpKonveier(float y) { upKonveier.push_back(y); }
    static void OnMenuShow(MenuTypes menu) { menusShown.push_back(menu); }
    static void OnWidgetShow(WidgetTypes) { ++widgetsShown; }

    static void Listen() {
        levelStarts = levelEnds = 0;
        upKonveier.clear();
        menusShown.clear();
        widgetsShown = 0;
        EventController::LevelStart().Subscribe(&OnLevelStart);
        EventController::LevelEnd().Subscribe(&OnLevelEnd);
        EventController::UpKonveier().Subscribe(&OnUpKonveier);
        EventController::OnMenuShow().Subscribe(&OnMenuShow);
        EventController::OnWidgetShow().Subscribe(&OnWidgetShow);
    }
};

using ShownMenus = std::vector<MenuTypes>;

using host::testing::LoadField;

inline bool Contains(const std::vector<std::string>& calls, std::string_view call) {
    for (const std::string& c : calls) {
        if (c == call) {
            return true;
        }
    }
    return false;
}

inline int CountOf(const std::vector<std::string>& calls, std::string_view call) {
    int n = 0;
    for (const std::string& c : calls) {
        n += c == call ? 1 : 0;
    }
    return n;
}

// The catalogue every scene here uses: levels 1 to 16, simple except 15 and 16 (endless
// with 3 lives). Level n has target 1000 n, conveyor speed 1 + n / 10 and one piece type
// whose weight is n.
inline nlohmann::json TestCatalogue() {
    nlohmann::json levels = nlohmann::json::array();
    for (int n = 1; n <= 16; ++n) {
        const bool endless = n >= 15;
        levels.push_back({
            {"levelNumber", n},
            {"toLevelEndPoints", 1000 * n},
            {"lifes", endless ? 3 : 0},
            {"timeScale", n == 3 ? 0.5 : 1.0},
            {"transporterSpeed", 1.0 + n / 10.0},
            {"isEndless", endless},
            {"scoreToOpen", 500 * (n - 1)},
            {"objects", nlohmann::json::array({{{"objectType", "Sword"}, {"chance", n}}})},
        });
    }
    return levels;
}

inline constexpr glm::vec3 kCameraStart{0.0f, 4.0f, -10.0f};
// The conveyor in the environment template, relative to the environment's root.
inline constexpr glm::vec3 kTransporterLocal{0.5f, 7.0f, 1.0f};

class RulesScene {
public:
    RulesScene() {
        app::RegisterGameComponents();
        screens = AddTestScreens(ctx, 3);
        menu = screens.menus;
        hud = screens.hud;
        effects = &ctx.Create("Effects").AddComponent<EffectsController>();
        resources = &ctx.Create("Resources").AddComponent<SceneResources>();
        shown.Install(ctx, *resources);
        camera = &ctx.Create("Main Camera");
        camera->SetTag("MainCamera");
        camera->SetLocalPosition(kCameraStart);
        camera->AddComponent<host::Camera>();
    }

    host::HeadlessContext ctx;
    TestScreens screens;
    MenuController* menu = nullptr;
    HudController* hud = nullptr;
    EffectsController* effects = nullptr;
    SceneResources* resources = nullptr;  // with the probe's effect templates
    EffectsProbe shown;                   // what the effects controller showed
    host::SceneObject* camera = nullptr;

    GameController& AddGameController() {
        auto& game = ctx.Create("Game").AddComponent<GameController>();
        game.cameraObject = camera;
        return game;
    }

    LevelsParameters& AddCatalogue(const nlohmann::json& levels = TestCatalogue()) {
        auto& catalogue = ctx.Create("Levels").AddComponent<LevelsParameters>();
        LoadField(catalogue, "_levels", levels, ctx.Assets());
        return catalogue;
    }

    // The environment template "LevelEnvironment" with a child "Transporter", handed out by
    // the scene's resources.
    SceneResources& AddResources() {
        auto root = std::make_unique<host::SceneObject>("LevelEnvironment");
        auto conveyor = std::make_unique<host::SceneObject>("Transporter");
        conveyor->SetLocalPosition(kTransporterLocal);
        host::SceneObject& conveyorRef = root->AddChild(std::move(conveyor));
        root->AddComponent<LevelEnvironment>().transporter = &conveyorRef;
        ctx.Assets().AddTemplate(std::move(root));

        LoadField(*resources, "levelEnvironmentPrefab", {{"template", "LevelEnvironment"}},
                  ctx.Assets());
        return *resources;
    }

    LevelStarter& AddStarter() { return ctx.Create("Starter").AddComponent<LevelStarter>(); }

    // The live environments, in creation order.
    std::vector<host::SceneObject*> Environments() {
        std::vector<host::SceneObject*> found;
        for (size_t i = 0; i < ctx.Scene().RootCount(); ++i) {
            host::SceneObject& root = ctx.Scene().Root(i);
            if (root.GetComponent<LevelEnvironment>() != nullptr && root.IsAlive()) {
                found.push_back(&root);
            }
        }
        return found;
    }
};

}  // namespace game::testing
