#include "pieces/ChainSaw.h"

#include <glm/vec3.hpp>

#include "host/data/FieldTraits.h"
#include "host/scene/Scene.h"
#include "host/scene/SceneObject.h"
#include "pieces/Destructor.h"
#include "presentation/SoundController.h"
#include "rules/RunStats.h"

namespace game {

namespace {
// Largest step of the tremble along x and y per frame, world units.
constexpr float kTremble = 0.01f;
}  // namespace

void ChainSaw::Describe(host::TypeBuilder<ChainSaw>& t) {
    t.Field("sawCollider", &ChainSaw::sawCollider)
        .Field("workTime", &ChainSaw::workTime, host::Range::From(0, 600));
}

void ChainSaw::OnContactBegin(const host::Collision&) {
    if (_sawIsUsed || Object().IsBeingDestroyed()) {
        return;
    }
    _sawIsUsed = true;
    _sawIsRun = true;
    RunStats::CountSpecial(&SpecialCounts::saws);
    if (SoundController* sound = SoundController::instance.Get()) {
        sound->Play(SoundController::kSaw);
    }
    if (sawCollider) {
        sawCollider->SetEnabled(true);
    }
    StartRoutine(RunSaw());
}

// A random walk set straight on the transform, one step a frame, not through forces.
host::Routine ChainSaw::RunSaw() {
    float elapsed = 0;
    while (elapsed < workTime) {
        // Drawn one after the other: the order of the draws is part of a seed's replay.
        const float rx = Scene().Random().Range(-1.0f, 1.0f);
        const float ry = Scene().Random().Range(-1.0f, 1.0f);
        const glm::vec3 at = Object().Position();
        Object().SetPosition({at.x + kTremble * rx, at.y + kTremble * ry, at.z});
        elapsed += Scene().Time().deltaTime;
        co_await host::NextFrame{};
    }
    _sawIsRun = false;
    if (sawCollider) {
        sawCollider->SetEnabled(false);
    }
}

void ChainSaw::OnTriggerEnter(host::Collider& other) {
    if (!_sawIsRun || other.IsTrigger() || Object().IsBeingDestroyed()) {
        return;
    }
    if (auto* destructor = other.Object().GetComponentInParent<Destructor>()) {
        destructor->DeadBySaw();
    }
}

}  // namespace game
