#pragma once

#include <cstdint>

#include "host/scene/Component.h"
#include "host/scene/SceneObject.h"
#include "host/ui/Button.h"
#include "rules/MenuTypes.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// A level button locked by the previous level: each showing of the level choice opens it
// once level levelNumber - 1 is passed (level 1 is always open) and locks it otherwise.
class LevelButtonLock : public host::Component {
public:
    int32_t levelNumber = 0;                  // scene data, counted from 1
    host::Ref<host::SceneObject> lockSprite;  // may be unassigned
    host::Ref<host::SceneObject> mainText;    // the caption; required

    static void Describe(host::TypeBuilder<LevelButtonLock>& t);

    // Level 1 always; level N once level N - 1 is passed.
    bool IsOpen() const;

    void OnStart() override;
    void OnDestroy() override;

private:
    void ChechkButtonLock(MenuTypes currentOpenedMenu);
    void OpenButton();
    void LockButton();

    host::Ref<host::Button> _button;
};

}  // namespace game
