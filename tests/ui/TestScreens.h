// Real screens and HUD for scenes that tests build in code: a plain screen of each menu type
// with its animator, the prize widget, their controllers, and the HUD with its labels.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/testing/HeadlessContext.h"
#include "host/ui/Animator.h"
#include "host/ui/Image.h"
#include "host/ui/UiText.h"
#include "rules/MenuTypes.h"
#include "ui/GameOverMenu.h"
#include "ui/HudController.h"
#include "ui/LevelChoiceMenu.h"
#include "ui/LevelEndMenu.h"
#include "ui/Menu.h"
#include "ui/MenuController.h"
#include "ui/PrizeWidget.h"
#include "ui/WidgetController.h"

namespace game::testing {

// Gathers pointers to a small set of screens and a HUD built in code, so that tests can reach any
// part without looking it up by path. AddTestScreens builds the whole tree under a loose root,
// notes each part here, connects the controllers to the same objects and only then hands the root
// to the context's scene. The pointers own nothing and hold only as long as the scene keeps those
// objects. The prize stands apart from the screens map because it belongs to the widget
// controller, not to the menu controller.
struct TestScreens {
    MenuController* menus = nullptr;
    WidgetController* widgets = nullptr;
    std::map<MenuTypes, Menu*> screens;
    // Filled only when the screens are built as their own classes, and even then without an entry
    // for Game, which has no score label; at() on a missing type throws.
    std::map<MenuTypes, host::UiText*> scoreTexts;
    PrizeWidget* prize = nullptr;

    HudController* hud = nullptr;
    host::SceneObject* simpleBlock = nullptr;
    host::SceneObject* endlessBlock = nullptr;
    host::Image* bar = nullptr;
    host::UiText* currentLevel = nullptr;
    host::UiText* nextLevel = nullptr;
    host::UiText* simpleScore = nullptr;
    host::UiText* simpleTarget = nullptr;
    host::UiText* endlessScore = nullptr;
    std::vector<host::SceneObject*> hearts;

    // The content of a screen (its one child), which its showing and closing switch.
    host::SceneObject& Content(MenuTypes type) const { return screens.at(type)->Object().Child(0); }
    // Counts each heart's own active flag, so hearts inside a hidden endless block still count as
    // shown.
    int HeartsShown() const {
        int shown = 0;
        for (const host::SceneObject* heart : hearts) {
            shown += heart->ActiveSelf() ? 1 : 0;
        }
        return shown;
    }
};

namespace detail {
// Gives a screen one child, the content that TestScreens::Content and the score labels reach as
// child 0. A further child must not be put in front of it.
template <class T>
T& AddScreen(host::SceneObject& parent, const std::string& name, float openSeconds) {
    auto& screen = parent.AddChild(std::make_unique<host::SceneObject>(name));
    screen.AddChild(std::make_unique<host::SceneObject>("Content"));
    auto& animator = screen.AddComponent<host::Animator>();
    animator.openDuration = openSeconds;
    animator.closeDuration = openSeconds;
    // The screen's own component goes on last, when its content and animator are already in place.
    return screen.AddComponent<T>();
}

// Makes a bare child object with a single component and returns that component; the parent owns
// the object.
template <class T>
T& AddPart(host::SceneObject& parent, const std::string& name) {
    return parent.AddChild(std::make_unique<host::SceneObject>(name)).AddComponent<T>();
}
}  // namespace detail

// `openSeconds`: the animators' open and close durations. With `ownScreens` the level choice,
// level end and game over are their own classes, each with a score label in its content
// (`scoreTexts`); otherwise every screen is a plain Menu.
inline TestScreens AddTestScreens(host::HeadlessContext& ctx, int heartCount = 5,
                                  float openSeconds = 0.3f, bool ownScreens = false) {
    TestScreens s;
    auto root = std::make_unique<host::SceneObject>("Screens");
    for (MenuTypes type :
         {MenuTypes::LevelChoice, MenuTypes::Game, MenuTypes::GameOver, MenuTypes::LevelEnd}) {
        const std::string name(Name(type));
        Menu* menu = nullptr;
        // The screen classes share no common type for scoreText here, so a generic lambda handles
        // each of them. It captures by reference and so fills in the label and menu for the type
        // of the current pass of the loop.
        auto withScore = [&](auto& screen) {
            auto& label = detail::AddPart<host::UiText>(screen.Object().Child(0), "Score");
            screen.scoreText = &label;
            s.scoreTexts[type] = &label;
            menu = &screen;
        };
        if (ownScreens && type == MenuTypes::LevelChoice) {
            withScore(detail::AddScreen<LevelChoiceMenu>(*root, name, openSeconds));
        } else if (ownScreens && type == MenuTypes::LevelEnd) {
            withScore(detail::AddScreen<LevelEndMenu>(*root, name, openSeconds));
        } else if (ownScreens && type == MenuTypes::GameOver) {
            withScore(detail::AddScreen<GameOverMenu>(*root, name, openSeconds));
        } else {
            // Game ends up here even with ownScreens set, as a plain Menu.
            menu = &detail::AddScreen<Menu>(*root, name, openSeconds);
        }
        menu->menuType = type;
        s.screens[type] = menu;
    }
    s.prize = &detail::AddScreen<PrizeWidget>(*root, "Prize", openSeconds);

    auto& hudObject = root->AddChild(std::make_unique<host::SceneObject>("Hud"));
    auto& simple = hudObject.AddChild(std::make_unique<host::SceneObject>("Simple"));
    auto& endless = hudObject.AddChild(std::make_unique<host::SceneObject>("Endless"));
    s.simpleBlock = &simple;
    s.endlessBlock = &endless;
    s.bar = &detail::AddPart<host::Image>(simple, "Bar");
    s.currentLevel = &detail::AddPart<host::UiText>(simple, "Current");
    s.nextLevel = &detail::AddPart<host::UiText>(simple, "Next");
    s.simpleScore = &detail::AddPart<host::UiText>(simple, "Score");
    s.simpleTarget = &detail::AddPart<host::UiText>(simple, "Target");
    s.endlessScore = &detail::AddPart<host::UiText>(endless, "Score");
    // Names count from zero, so five hearts are Heart0 to Heart4, unlike the loaded scene's, which
    // start at Heart1. A count of zero leaves the list empty.
    for (int i = 0; i < heartCount; ++i) {
        s.hearts.push_back(
            &endless.AddChild(std::make_unique<host::SceneObject>("Heart" + std::to_string(i))));
    }

    // Controllers last, with the scene data they read when they are created.
    auto& hud = hudObject.AddComponent<HudController>();
    hud.simpleBlock = &simple;
    hud.endlessBlock = &endless;
    hud.bar = s.bar;
    hud.currentLevel = s.currentLevel;
    hud.nextLevel = s.nextLevel;
    hud.simpleScore = s.simpleScore;
    hud.simpleTarget = s.simpleTarget;
    hud.endlessScore = s.endlessScore;
    for (host::SceneObject* heart : s.hearts) {
        hud.hearts.emplace_back(heart);
    }
    s.hud = &hud;
    auto& menus = root->AddComponent<MenuController>();
    // The map hands out its entries in the order of the MenuTypes values, so the controller's list
    // follows that order and not the one in which the screens were built.
    for (const auto& [type, menu] : s.screens) {
        menus.Menus.emplace_back(menu);
    }
    s.menus = &menus;
    auto& widgets = root->AddComponent<WidgetController>();
    widgets.Widgets.emplace_back(s.prize);
    s.widgets = &widgets;
    // Moving the unique_ptr passes on ownership without moving the objects, so the pointers
    // collected in s remain valid. The tree enters the scene only now, with the references between
    // its parts already set.
    ctx.Scene().Adopt(std::move(root));
    return s;
}

}  // namespace game::testing
