/*
 * Saw cuts and explosions share one removal path here, differing only in the effect method handed
 * to Demolish, which shows it, pays for the piece and then destroys it.
 */
#include "pieces/Destructor.h"

#include <glm/vec3.hpp>

#include "host/scene/Scene.h"
#include "host/scene/SceneObject.h"
#include "presentation/EffectsController.h"
#include "rules/GameController.h"

namespace game {

void Destructor::DeadBySaw() {
    Demolish(&EffectsController::ShowDeadBySaw);
}

void Destructor::Detonate() {
    Demolish(&EffectsController::ShowFireExplosion);
}

void Destructor::Demolish(void (EffectsController::*showEffect)(glm::vec2)) {
    host::SceneObject& piece = Object();
    if (piece.IsBeingDestroyed()) {
        return;
    }
    const glm::vec3 at = piece.Position();
    // Effect and scoring are each optional: a missing controller skips its own step and the piece
    // is still destroyed.
    if (EffectsController* effects = EffectsController::instance.Get()) {
        (effects->*showEffect)({at.x, at.y});
    }
    if (GameController* game = GameController::instance.Get()) {
        game->AddPoints(kPoints, piece, "");
    }
    Scene().Destroy(piece);
}

}  // namespace game
