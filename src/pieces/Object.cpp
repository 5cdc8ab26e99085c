#include "pieces/Object.h"

#include <glm/geometric.hpp>

#include "host/data/FieldTraits.h"
#include "host/physics/Collision.h"
#include "host/scene/Scene.h"
#include "host/scene/SceneObject.h"
#include "pieces/ColliderTriggerSetter.h"
#include "presentation/EffectsController.h"
#include "presentation/Onboarding.h"
#include "presentation/SoundController.h"
#include "rules/EventController.h"

namespace game {

namespace {
// Impacts at or below this total impulse are soft landings without a hit effect.
constexpr float kHitImpulse = 1.3f;
}  // namespace

void Object::Describe(host::TypeBuilder<Object>& t) {
    t.Field("objectType", &Object::objectType).Field("trailParticles", &Object::trailParticles);
}

void Object::SetOnKonveier(bool value) {
    _onKonveier = value;
    if (!value && trailParticles) {
        trailParticles->Play();
    }
}

void Object::OnCreate() {
    _onKonveier = true;
    // A riding piece touches nothing until the conveyor releases it.
    if (auto* setter = Component::Object().GetComponentInChildren<ColliderTriggerSetter>()) {
        setter->SetTrigger(false);
    }
    EventController::LevelEnd().Subscribe(this, &Object::EndLevelDestroySelfDestroy);
}

void Object::OnContactBegin(const host::Collision& collision) {
    if (trailParticles) {
        trailParticles->Stop();
    }
    if (!_onKonveier && SoundController::instance) {
        SoundController::instance->PlayLanding(glm::length(collision.impulse));
    }
    if (!_onKonveier && Onboarding::instance) {
        Onboarding::instance->NoteLanding();
    }
    if (glm::length(collision.impulse) > kHitImpulse && !collision.contacts.empty() &&
        EffectsController::instance) {
        const glm::vec3& point = collision.contacts.front().point;
        EffectsController::instance->ShowHit({point.x, point.y});
    }
}

void Object::EndLevelDestroySelfDestroy() {
    host::SceneObject& piece = Component::Object();
    // A piece already on its way out this frame (merged, cut, lost) gets no second effect.
    if (piece.IsDestroyPending()) {
        return;
    }
    if (EffectsController::instance) {
        const glm::vec3 position = piece.Position();
        EffectsController::instance->ShowEndLevelObjectDestroy({position.x, position.y});
    }
    Scene().Destroy(piece);
}

void Object::OnDestroy() {
    EventController::LevelEnd().Unsubscribe(this, &Object::EndLevelDestroySelfDestroy);
}

}  // namespace game
