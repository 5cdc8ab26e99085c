/*
 * Picks the point to press on whichever menu is current. Choose switches on the menu's type, finds
 * a button on that screen by the method it calls, by a component beside it or by its level number,
 * and Middle turns the button into screen pixels. The helpers pass null and unpressable buttons
 * through as "nothing to press", so Choose needs few checks of its own. The only state kept
 * between calls is the last endless level picked.
 */
#include "app/ScreenPlayer.h"

#include <map>

#include "host/ui/Button.h"
#include "host/ui/UiLayout.h"
#include "rules/LevelProgressSaver.h"
#include "rules/LevelsParameters.h"
#include "ui/LevelButton.h"
#include "ui/LevelButtonLock.h"
#include "ui/MenuController.h"
#include "ui/ToLevelChoiceButton.h"

namespace app {

namespace {

bool Pressable(const host::Button* button) {
    return button && button->IsActiveAndEnabled() && button->Interactable();
}

// Takes null, so a failed search can be passed straight in. A button without a screen rectangle
// also gives nullopt.
std::optional<glm::vec2> Middle(const host::Button* button) {
    if (!Pressable(button)) {
        return std::nullopt;
    }
    const auto rect = host::UiLayout::ScreenRect(button->Object());
    if (!rect) {
        return std::nullopt;
    }
    // The rectangle holds two opposite corners, (x, y) and (z, w), so the middle is their average:
    // 100 and 300 give 200.
    return glm::vec2((rect->x + rect->z) * 0.5f, (rect->y + rect->w) * 0.5f);
}

// The screen's first button whose press calls `method`.
const host::Button* CallingButton(const host::SceneObject& screen, std::string_view method) {
    for (const host::Button* button : screen.GetComponentsInChildren<host::Button>()) {
        for (const host::ButtonCall& call : button->onClick) {
            if (call.method == method) {
                return button;
            }
        }
    }
    return nullptr;
}

// The level buttons that can be pressed now, by level.
std::map<int32_t, const host::Button*> OpenLevels(const host::SceneObject& screen) {
    // Ordered by level, which the callers rely on: the first match is the lowest level and rbegin
    // the highest.
    std::map<int32_t, const host::Button*> open;
    auto add = [&](int32_t level, const host::SceneObject& object) {
        const host::Button* button = object.GetComponent<host::Button>();
        if (Pressable(button)) {
            // When two buttons carry the same level, emplace keeps the one added first, so a
            // LevelButton wins over a LevelButtonLock.
            open.emplace(level, button);
        }
    };
    for (const auto* b : screen.GetComponentsInChildren<game::LevelButton>()) {
        add(b->levelNumber, b->Object());
    }
    for (const auto* b : screen.GetComponentsInChildren<game::LevelButtonLock>()) {
        add(b->levelNumber, b->Object());
    }
    return open;
}

// Without a catalogue, or for a level it does not hold, the answer is false.
bool IsEndless(int32_t level) {
    const game::LevelsParameters* catalogue = game::LevelsParameters::instance.Get();
    const game::LevelParameters* record = catalogue ? catalogue->Find(level) : nullptr;
    return record && record->isEndless;
}

}  // namespace

std::optional<glm::vec2> ScreenPlayer::Choose(host::Scene&) {
    const game::MenuController* menus = game::MenuController::instance.Get();
    const game::Menu* menu = menus ? menus->currentMenu.Get() : nullptr;
    if (!menu) {
        return std::nullopt;
    }
    const host::SceneObject& screen = menu->Object();
    switch (menu->menuType) {
        case game::MenuTypes::LevelEnd:
            return Middle(CallingButton(screen, "NextLevel"));
        case game::MenuTypes::GameOver:
            // Tries each back button until one can be pressed, so a disabled one does not block
            // the way out.
            for (const auto* back : screen.GetComponentsInChildren<game::ToLevelChoiceButton>()) {
                if (auto at = Middle(back->Object().GetComponent<host::Button>())) {
                    return at;
                }
            }
            return std::nullopt;
        case game::MenuTypes::LevelChoice: {
            const auto open = OpenLevels(screen);
            for (const auto& [level, button] : open) {
                if (!game::LevelProgressSaver::GetLevelPassed(level)) {
                    return Middle(button);
                }
            }
            // Everything open is passed: the endless levels in turn.
            const host::Button* first = nullptr;
            // The lowest open endless level is remembered for when the search below runs past the
            // highest one.
            int32_t firstLevel = 0;
            for (const auto& [level, button] : open) {
                if (!IsEndless(level)) {
                    continue;
                }
                if (!first) {
                    first = button;
                    firstLevel = level;
                }
                // With endless levels 5 and 9 open and _lastEndless at 0, successive calls pick 5,
                // then 9, then wrap round to 5. The turn advances with the call itself, so asking
                // twice gives two different levels.
                if (level > _lastEndless) {
                    _lastEndless = level;
                    return Middle(button);
                }
            }
            if (first) {
                _lastEndless = firstLevel;
                return Middle(first);
            }
            // No endless level open yet: the highest open level again, for the points.
            return open.empty() ? std::nullopt : Middle(open.rbegin()->second);
        }
        default:
            return std::nullopt;
    }
}

}  // namespace app
