/*
 * Turns the can's first contact into one blast. OnStart prepares the layer mask, and
 * OnContactBegin counts the can, plays its effects, looks up the colliders around it and hands the
 * pieces found to their Destructor. The can is destroyed last, and that is what makes later
 * contacts return early.
 */
#include "pieces/GasolineBomb.h"

#include <algorithm>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "host/data/FieldTraits.h"
#include "host/physics/Collider.h"
#include "host/physics/PhysicsWorld.h"
#include "host/physics/Rigidbody.h"
#include "host/scene/Layers.h"
#include "host/scene/Scene.h"
#include "host/scene/SceneObject.h"
#include "pieces/Destructor.h"
#include "presentation/CameraShake.h"
#include "presentation/EffectsController.h"
#include "presentation/SoundController.h"
#include "rules/RunStats.h"

namespace game {

void GasolineBomb::Describe(host::TypeBuilder<GasolineBomb>& t) {
    t.Field("explosionRadius", &GasolineBomb::explosionRadius, host::Range::Above(0, 100));
}

void GasolineBomb::OnStart() {
    _objectMask = host::Layers::Mask(host::Layers::NameToLayer("object"));
}

void GasolineBomb::OnContactBegin(const host::Collision&) {
    host::SceneObject& can = Object();
    if (can.IsBeingDestroyed()) {
        return;
    }
    RunStats::CountSpecial(&SpecialCounts::gasoline);
    if (SoundController* sound = SoundController::instance.Get()) {
        sound->Play(SoundController::kBoom);
    }
    const glm::vec3 at = can.Position();
    if (EffectsController* effects = EffectsController::instance.Get()) {
        effects->ShowBoom({at.x, at.y});
    }
    if (CameraShake* shake = CameraShake::instance.Get()) {
        shake->Shake();
    }
    // OverlapSphere reports colliders, not pieces, so a piece with three of them in range appears
    // three times; the names kept here let only the first through. Two pieces sharing a name would
    // count as one.
    std::vector<std::string> blown;
    for (host::Collider* collider :
         Scene().Physics().OverlapSphere(at, explosionRadius, _objectMask)) {
        host::Rigidbody* body = collider->AttachedRigidbody();
        // A collider without a body has no piece to ask for a Destructor.
        if (!body) {
            continue;
        }
        const std::string& name = body->Object().Name();
        if (std::find(blown.begin(), blown.end(), name) != blown.end()) {
            continue;
        }
        auto* destructor = body->Object().GetComponent<Destructor>();
        if (!destructor) {
            continue;
        }
        destructor->Detonate();
        blown.push_back(name);
    }
    Scene().Destroy(can);
}

}  // namespace game
