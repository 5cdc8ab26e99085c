#pragma once

#include <cstdint>
#include <vector>

#include "host/scene/Component.h"
#include "host/scene/SceneObject.h"
#include "host/ui/UiText.h"
#include "rules/MenuTypes.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// The lock on the panel of endless levels: each showing of the level choice covers the panel
// and hides its buttons while the stored score is below scoreToOpen, with the progress toward
// it ("2500 / 36000"); from that score on the cover is off and the buttons on.
class LevelEndlessPanelLock : public host::Component {
public:
    int32_t scoreToOpen = 0;                                  // scene data
    host::Ref<host::SceneObject> blockator;                   // the cover
    host::Ref<host::UiText> scoreText;                        // the progress
    std::vector<host::Ref<host::SceneObject>> levelsButtons;  // the panel's level buttons

    static void Describe(host::TypeBuilder<LevelEndlessPanelLock>& t);

    void OnStart() override;
    void OnDestroy() override;

private:
    void CheckLock(MenuTypes currentOpenedMenu);
};

}  // namespace game
