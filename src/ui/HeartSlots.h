#pragma once

#include <vector>

#include "host/scene/Component.h"
#include "host/scene/SceneObject.h"
#include "host/ui/Image.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// The empty heart slots under the HUD's hearts in an endless level: one per life the level
// gave, so a lost life leaves an empty slot where its heart was. The heart that goes swells
// and fades out of its slot while the slot pops (`ghosts`, one per slot, hidden otherwise).
// The hearts themselves stay the HUD's (HudController::ShowLifes).
class HeartSlots : public host::Component {
public:
    static constexpr float kLossSeconds = 0.5f;
    static constexpr float kGhostGrowth = 0.8f;  // the ghost ends this much larger
    static constexpr float kSlotPop = 0.3f;

    // Scene data, in the hearts' order.
    std::vector<host::Ref<host::SceneObject>> slots;
    std::vector<host::Ref<host::Image>> ghosts;

    static void Describe(host::TypeBuilder<HeartSlots>& t);

    // Slots shown (the lives the level gave), and whether slot i's loss is still playing.
    int32_t Slots() const { return _given; }
    bool Losing(size_t i) const { return i < _losing.size() && _losing[i] > 0; }

    void OnStart() override;
    void OnDestroy() override;
    void OnLateUpdate() override;

private:
    void Reset();
    void Look(size_t i, float left);

    int32_t _given = 0;
    int32_t _shown = 0;
    std::vector<float> _losing;  // seconds left of each slot's loss
};

}  // namespace game
