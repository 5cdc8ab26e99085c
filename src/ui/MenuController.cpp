#include "ui/MenuController.h"

#include "host/data/FieldTraits.h"
#include "host/input/Input.h"
#include "host/scene/Scene.h"
#include "host/scene/SceneObject.h"
#include "rules/LevelProgressSaver.h"
#include "rules/LevelStarter.h"
#include "rules/LevelsParameters.h"

namespace game {

void MenuController::Describe(host::TypeBuilder<MenuController>& t) {
    t.Method("ShowDelayed", &MenuController::ShowDelayed);
}

void MenuController::OnCreate() {
    // A second controller (after a scene reload) takes over only once the first is gone.
    if (!instance) {
        instance = this;
    }
}

void MenuController::ShowMenu(MenuTypes type) {
    calls.push_back("ShowMenu " + std::string(Name(type)));
    _current = type;
    switch (type) {
        case MenuTypes::LevelEnd:
            ShowLine("Level complete!\nTap for the next level");
            break;
        case MenuTypes::GameOver:
            ShowLine("Game over\nTap to try again");
            break;
        case MenuTypes::LevelChoice:
            ShowLine("Tap to play level " + std::to_string(LowestLevelNotPassed()));
            break;
        default:
            ShowLine("");
            break;
    }
}

void MenuController::ShowLine(const std::string& line) {
    if (!_line) {
        host::SceneObject& holder = Scene().CreateObject("MenuLine", &Object());
        _line = &holder.AddComponent<host::TextLabel>();
        _line->anchor = {0.5f, 0.62f};
        _line->fontSize = 40.0f;
    }
    _line->SetText(line);
}

int MenuController::LowestLevelNotPassed() const {
    if (!LevelsParameters::instance) {
        return 1;
    }
    for (const LevelParameters& level : LevelsParameters::instance->Levels()) {
        if (!LevelProgressSaver::GetLevelPassed(level.levelNumber)) {
            return level.levelNumber;
        }
    }
    return 1;  // everything passed: start again from the first
}

void MenuController::OnLateUpdate() {
    // After all per-frame calls, so the tap that leaves a screen is not also a throw.
    host::Input& input = Scene().Input();
    if (input.TouchCount() != 1 || input.GetTouch(0).phase != host::TouchPhase::Began ||
        !LevelStarter::instance) {
        return;
    }
    switch (_current) {
        case MenuTypes::LevelEnd:
            LevelStarter::instance->NextLevel();
            break;
        case MenuTypes::GameOver:
            LevelStarter::instance->RestartLevel();
            break;
        case MenuTypes::LevelChoice:
            LevelStarter::instance->LevelStart(LowestLevelNotPassed());
            break;
        default:
            break;
    }
}

void MenuController::ShowMenuWithDelay(MenuTypes type, float seconds) {
    calls.push_back("ShowMenuWithDelay " + std::string(Name(type)) + " " +
                    std::to_string(seconds).substr(0, 4));
    _delayed.push_back(type);
    Invoke("ShowDelayed", seconds);
}

void MenuController::ShowDelayed() {
    if (_delayed.empty()) {
        return;
    }
    const MenuTypes type = _delayed.front();
    _delayed.erase(_delayed.begin());
    ShowMenu(type);
}

}  // namespace game
