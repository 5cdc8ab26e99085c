/*
 * Bursts paint once, on the can's first contact, and leaves the can in the scene. OnStart prepares
 * the layer mask; OnContactBegin then counts the can, plays sound and effect, and calls Splat on
 * the pieces found around it. Scoring and fading of the paint belong to Splatter.
 */
#include "pieces/PaintBomb.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "host/data/FieldTraits.h"
#include "host/physics/Collider.h"
#include "host/physics/Collision.h"
#include "host/physics/PhysicsWorld.h"
#include "host/physics/Rigidbody.h"
#include "host/scene/Layers.h"
#include "host/scene/Scene.h"
#include "host/scene/SceneObject.h"
#include "pieces/Splatter.h"
#include "presentation/EffectsController.h"
#include "presentation/SoundController.h"
#include "rules/RunStats.h"

namespace game {

void PaintBomb::Describe(host::TypeBuilder<PaintBomb>& t) {
    t.Field("explosionRadius", &PaintBomb::explosionRadius, host::Range::Above(0, 100));
}

void PaintBomb::OnStart() {
    _objectMask = host::Layers::Mask(host::Layers::NameToLayer("object"));
}

void PaintBomb::OnContactBegin(const host::Collision& collision) {
    host::SceneObject& can = Object();
    // The flag is needed beside the destroy check because the can outlives its burst and can
    // receive more contacts.
    if (_detonated || can.IsBeingDestroyed()) {
        return;
    }
    RunStats::CountSpecial(&SpecialCounts::paint);
    if (SoundController* sound = SoundController::instance.Get()) {
        sound->Play(SoundController::kSplat);
    }
    const glm::vec3 at = can.Position();
    if (EffectsController* effects = EffectsController::instance.Get()) {
        effects->ShowPaintBomb({at.x, at.y});
    }
    // The first contact point of the collision that set it off; a report always has one.
    const glm::vec3 hit = collision.contacts.empty() ? at : collision.contacts.front().point;
    for (host::Collider* collider :
         Scene().Physics().OverlapSphere(at, explosionRadius, _objectMask)) {
        host::Rigidbody* body = collider->AttachedRigidbody();
        if (!body) {
            continue;
        }
        // A piece with several colliders in range is reached several times, but Splat returns
        // early until its paint has faded, so no list of names is needed.
        if (auto* splatter = body->Object().GetComponent<Splatter>()) {
            splatter->Splat({hit.x, hit.y});
        }
    }
    _detonated = true;
}

}  // namespace game
