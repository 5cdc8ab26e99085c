/*
 * Fires the rocket once: the first contact sets the flag, counts the launch, plays the sound,
 * kicks the body and starts smoke that a routine stops later.
 */
#include "pieces/RocketLauncher.h"

#include <glm/vec3.hpp>

#include "host/data/FieldTraits.h"
#include "host/scene/Scene.h"
#include "host/scene/SceneObject.h"
#include "presentation/SoundController.h"
#include "rules/RunStats.h"

namespace game {

void RocketLauncher::Describe(host::TypeBuilder<RocketLauncher>& t) {
    t.Field("rocketSmoke", &RocketLauncher::rocketSmoke);
}

void RocketLauncher::OnStart() {
    _rigidbody = Object().GetComponent<host::Rigidbody>();
}

void RocketLauncher::OnContactBegin(const host::Collision&) {
    if (_launched || Object().IsBeingDestroyed()) {
        return;
    }
    _launched = true;
    RunStats::CountSpecial(&SpecialCounts::rockets);
    if (SoundController* sound = SoundController::instance.Get()) {
        sound->Play(SoundController::kRocket);
    }
    const glm::vec3 at = Object().Position();
    // 1, 2 or 3, towards the middle: a rocket at x > 0 goes left, one at x <= 0 right.
    float k = static_cast<float>(Scene().Random().Range(1, 4));
    if (at.x > 0) {
        k = -k;
    }
    if (_rigidbody) {
        // With 2 drawn for k, a rocket at (2, -3, 0) gets the impulse (-2, 21, 0): k is negated
        // because x is positive, and 21 is -3 + 24.
        _rigidbody->AddForce({k, at.y + kLift, at.z}, host::Rigidbody::ForceMode::Impulse);
    }
    if (rocketSmoke) {
        rocketSmoke->Play();
    }
    StartRoutine(DestroySmoke());
}

host::Routine RocketLauncher::DestroySmoke() {
    co_await host::WaitSeconds{kSmokeSeconds};
    // Tested again because the effect may have gone during the wait.
    if (rocketSmoke) {
        rocketSmoke->Stop();
    }
}

}  // namespace game
