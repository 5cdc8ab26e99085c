/*
 * Walks a scene's object trees and throws a host::DataError at the first interface component whose
 * data would not work: a reference left null, a picture without its file, a level number outside
 * the catalogue, a screen listed twice. CheckScreens builds a short-lived ScreenChecker and calls
 * Run, which first looks up the level catalogue and then goes through the component types one
 * after another. The small check methods share that catalogue and report through Fail, so one call
 * reports one problem and a normal return means that none was found.
 */
#include "app/UiDataChecks.h"

#include <functional>
#include <map>
#include <set>

#include "host/data/DataReader.h"
#include "host/render/Sprite.h"
#include "host/ui/Animator.h"
#include "host/ui/Button.h"
#include "rules/LevelsParameters.h"
#include "ui/HeartSlots.h"
#include "ui/HudController.h"
#include "ui/LevelButton.h"
#include "ui/LevelButtonLock.h"
#include "ui/LevelChoiceMenu.h"
#include "ui/LevelEndStars.h"
#include "ui/LevelEndlessPanelLock.h"
#include "ui/LevelTileLook.h"
#include "ui/MenuController.h"
#include "ui/PauseWidget.h"
#include "ui/PointsMenu.h"
#include "ui/ProgressBarController.h"
#include "ui/SwitchButton.h"
#include "ui/WidgetController.h"

namespace app {

namespace {

// Climbs from the object to its root, putting each parent's name in front: "PauseButton" becomes
// "Game/PauseButton", then "UI/Game/PauseButton". A root object gives just its own name.
std::string PathOf(const host::SceneObject& object) {
    std::string path = object.Name();
    for (const host::SceneObject* p = object.Parent(); p; p = p->Parent()) {
        path = p->Name() + "/" + path;
    }
    return path;
}

// Holds what the checks have in common, so that each one needs only the component, the value and
// the field's name for its message.
class ScreenChecker {
public:
    // The roots are kept by reference and must outlive the checker; the other two arguments are
    // its own copies.
    ScreenChecker(const std::vector<std::unique_ptr<host::SceneObject>>& roots, std::string shown,
                  std::filesystem::path dataDir)
        : _roots(roots), _shown(std::move(shown)), _dataDir(std::move(dataDir)) {}

    // The catalogue has to be found before any other step, because Level and Figures read it. The
    // first root that has one wins and later roots are not searched.
    void Run() {
        for (const auto& root : _roots) {
            if (const auto* levels = root->GetComponentInChildren<game::LevelsParameters>()) {
                _catalogue = levels;
                break;
            }
        }
        Each<game::MenuController>([&](const game::MenuController& c) {
            // None is never registered: such a screen could never be shown.
            for (const host::Ref<game::Menu>& menu : c.Menus) {
                // Null entries are passed over here, as they are in Registered. Running this
                // before Registered means that two screens of type None are reported as None and
                // not as a duplicate.
                if (menu && menu->menuType == game::MenuTypes::None) {
                    Fail(*menu, "a menuType naming a screen (listed in " + PathOf(c.Object()) +
                                    " Menus), got None");
                }
            }
            Registered(c, c.Menus, "Menus",
                       [](const game::Menu& m) { return std::string(game::Name(m.menuType)); });
        });
        Each<game::WidgetController>([&](const game::WidgetController& c) {
            Registered(c, c.Widgets, "Widgets",
                       [](const game::Widget& w) { return std::string(game::Name(w.widgetType)); });
        });
        Each<game::PointsMenu>([&](const auto& m) { Require(m, m.scoreText, "scoreText"); });
        Each<game::LevelChoiceMenu>([&](const auto& m) { Require(m, m.scoreText, "scoreText"); });
        Each<game::LevelButton>([&](const auto& b) { Level(b, b.levelNumber, "levelNumber"); });
        Each<game::LevelButtonLock>([&](const auto& b) {
            Level(b, b.levelNumber, "levelNumber");
            Require(b, b.mainText, "mainText");
        });
        Each<game::LevelEndlessPanelLock>([&](const auto& p) {
            Require(p, p.blockator, "blockator");
            Require(p, p.scoreText, "scoreText");
            RequireAll(p, p.levelsButtons, "levelsButtons");
        });
        Each<game::HudController>([&](const auto& h) {
            Require(h, h.simpleBlock, "simpleBlock");
            Require(h, h.bar, "bar");
            Require(h, h.currentLevel, "currentLevel");
            Require(h, h.nextLevel, "nextLevel");
            Require(h, h.simpleScore, "simpleScore");
            Require(h, h.endlessBlock, "endlessBlock");
            RequireAll(h, h.hearts, "hearts");
            Require(h, h.endlessScore, "endlessScore");
        });
        Each<game::ProgressBarController>([&](const auto& p) {
            Require(p, p.bar, "bar");
            Require(p, p.currentLevel, "currentLevel");
            Require(p, p.nextLevel, "nextLevel");
            Require(p, p.score, "score");
        });
        Each<game::SwitchButton>([&](const auto& b) {
            Require(b, b.icon, "icon");
            Picture(b, b.onPicture, "onPicture");
            Picture(b, b.offPicture, "offPicture");
        });
        Each<game::PauseWidget>([&](const auto& w) {
            Require(w, w.pauseButton, "pauseButton");
            Require(w, w.resumeButton, "resumeButton");
        });
        Each<game::LevelEndStars>([&](const auto& s) {
            RequireAll(s, s.stars, "stars");
            Picture(s, s.fullPicture, "fullPicture");
            Picture(s, s.emptyPicture, "emptyPicture");
            Figures(s);
        });
        Each<game::LevelTileLook>([&](const auto& t) {
            Level(t, t.levelNumber, "levelNumber");
            RequireAll(t, t.stars, "stars");
        });
        Each<game::HeartSlots>([&](const auto& h) {
            RequireAll(h, h.slots, "slots");
            RequireAll(h, h.ghosts, "ghosts");
        });
        // A button that starts a level by number names one of the catalogue.
        Each<host::Button>([&](const host::Button& b) {
            for (const host::ButtonCall& call : b.onClick) {
                // A LevelStart call without an argument is let through, since there is no number
                // to compare; calls to other methods are not looked at.
                if (call.method == "LevelStart" && call.argument) {
                    Level(b, *call.argument, "onClick argument");
                }
            }
        });
    }

private:
    // T cannot be deduced from a lambda, so callers name it explicitly; that also fixes the
    // parameter type of the generic lambdas.
    template <class T>
    void Each(const std::function<void(const T&)>& check) const {
        for (const auto& root : _roots) {
            for (const T* c : root->GetComponentsInChildren<T>()) {
                check(*c);
            }
        }
    }

    // Always throws, so the first failure ends the run. Callers rely on this: code after a failed
    // check may dereference the value that was checked.
    [[noreturn]] void Fail(const host::Component& at, const std::string& expected) const {
        throw host::DataError(_shown + ": " + PathOf(at.Object()) + ": expected " + expected);
    }

    // Works for any reference type that tests false when unset, raw pointers and host::Ref alike.
    template <class R>
    void Require(const host::Component& at, const R& ref, const char* field) const {
        if (!ref) {
            Fail(at, "its " + at.Type().name + "'s " + field + " assigned, got null");
        }
    }

    // An empty list passes, as only the entries present are tested. The index in the message
    // counts from 0.
    template <class R>
    void RequireAll(const host::Component& at, const std::vector<R>& refs,
                    const char* field) const {
        for (size_t i = 0; i < refs.size(); ++i) {
            if (!refs[i]) {
                Fail(at, "every entry of its " + at.Type().name + "'s " + field +
                             " assigned, got null at " + std::to_string(i));
            }
        }
    }

    // Assigned, and its file there: a missing one would leave the picture blank.
    void Picture(const host::Component& at, const host::Sprite* sprite, const char* field) const {
        // Must come first: it throws on a null sprite, which the lines below dereference.
        Require(at, sprite, field);
        std::error_code ec;
        // With the error_code overload a path that cannot be examined counts as missing and ends
        // in Fail, where the other overload would throw a filesystem_error without the scene path.
        if (!std::filesystem::is_regular_file(_dataDir / sprite->texture, ec)) {
            Fail(at, "the file data/" + sprite->texture + " of its " + at.Type().name + "'s " +
                         field + " (" + sprite->name + "), got none");
        }
    }

    // Level numbers count from 1. With 30 levels in the catalogue, 1 and 30 pass while 0 and 31
    // fail. Without a catalogue the count is 0, so every number fails.
    void Level(const host::Component& at, int32_t level, const char* field) const {
        const size_t count = _catalogue ? _catalogue->Levels().size() : 0;
        // The test for less than 1 comes before the cast, which would turn a negative level into a
        // huge unsigned number.
        if (level < 1 || static_cast<size_t>(level) > count) {
            Fail(at, std::string(field) + " a level of the catalogue (1 to " +
                         std::to_string(count) + "), got " + std::to_string(level));
        }
    }

    // Every simple level of the catalogue has its star figures, and they ask more for three
    // stars than for two.
    void Figures(const game::LevelEndStars& s) const {
        // Without a catalogue there are no levels to match the figures against, so this check
        // passes, unlike Level.
        if (!_catalogue) {
            return;
        }
        for (const game::LevelParameters& level : _catalogue->Levels()) {
            if (level.isEndless) {
                continue;
            }
            const game::StarFigures* f = game::StarRule::Find(s.figures, level.levelNumber);
            const std::string which = "level " + std::to_string(level.levelNumber);
            if (!f) {
                Fail(s, "its LevelEndStars's figures to hold " + which + ", got none");
            }
            // Equal figures are accepted: threeStars 4 with twoStars 4 or 6 passes, threeStars 5
            // with twoStars 4 fails, and so does a threeStars of 0.
            if (f->threeStars < 1 || f->twoStars < f->threeStars) {
                Fail(s, "its LevelEndStars's figures for " + which +
                            " with 1 <= threeStars <= twoStars, got " +
                            std::to_string(f->threeStars) + " and " + std::to_string(f->twoStars));
            }
        }
    }

    // Shared by menus and widgets, whose type fields differ; typeName turns a screen into the text
    // that must be unique within this one controller's list.
    template <class C, class S, class TypeName>
    void Registered(const C& controller, const std::vector<host::Ref<S>>& screens,
                    const char* field, TypeName typeName) const {
        std::set<std::string> seen;
        for (size_t i = 0; i < screens.size(); ++i) {
            const S* screen = screens[i].Get();
            if (!screen) {
                continue;  // empty entries are skipped
            }
            if (!screen->Object().template GetComponent<host::Animator>()) {
                Fail(*screen, "an Animator on the screen's object (listed in " +
                                  PathOf(controller.Object()) + " " + field + ")");
            }
            // insert reports false in second when the name is already in the set, so the later of
            // two screens with the same type is the one named in the error.
            if (!seen.insert(typeName(*screen)).second) {
                Fail(*screen, "a screen type not listed before in " + PathOf(controller.Object()) +
                                  " " + field + ", got a second " + typeName(*screen));
            }
        }
    }

    const std::vector<std::unique_ptr<host::SceneObject>>& _roots;
    std::string _shown;
    std::filesystem::path _dataDir;
    // Stays null when no root holds a catalogue. Not owned: it points into the object trees under
    // _roots.
    const game::LevelsParameters* _catalogue = nullptr;
};

}  // namespace

// Returns normally when every check passes; sceneShown only labels the error messages.
void CheckScreens(const std::vector<std::unique_ptr<host::SceneObject>>& roots,
                  const std::string& sceneShown, const std::filesystem::path& dataDir) {
    ScreenChecker(roots, sceneShown, dataDir).Run();
}

}  // namespace app
