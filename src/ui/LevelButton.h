#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/scene/Component.h"
#include "host/scene/SceneObject.h"
#include "host/ui/Button.h"
#include "host/ui/UiText.h"
#include "rules/MenuTypes.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// A level button locked by score: each showing of the level choice opens it when the stored
// score has reached the level's scoreToOpen, and otherwise locks it, showing the points it
// needs. A press starts its level.
class LevelButton : public host::Component {
public:
    int32_t levelNumber = 0;                  // scene data, counted from 1
    host::Ref<host::UiText> mainText;         // the caption; may be unassigned
    host::Ref<host::UiText> scoreText;        // the points needed; may be unassigned
    host::Ref<host::SceneObject> lockSprite;  // may be unassigned
    bool hideWhenClose = false;               // only the button's press is switched, never its look

    static void Describe(host::TypeBuilder<LevelButton>& t);

    void StartLevel();

    // The accumulated score its level opens at; nullopt when the catalogue has no record at
    // its position.
    std::optional<int32_t> PointsToOpen() const;
    // Whether the stored score opens it (an absent score opens nothing).
    bool IsOpen() const;

    void OnStart() override;
    void OnDestroy() override;

private:
    void ChechkButtonLock(MenuTypes currentOpenedMenu);
    void OpenButton();
    void LockButton(const std::string& score);

    host::Ref<host::Button> _button;
};

}  // namespace game
