#include "pieces/OutController.h"

#include <limits>

#include "host/render/Camera.h"
#include "host/scene/Scene.h"
#include "host/scene/SceneObject.h"
#include "pieces/Object.h"
#include "presentation/LostMarks.h"
#include "presentation/SoundController.h"
#include "rules/GameController.h"
#include "rules/RunStats.h"

namespace game {

void OutController::OnStart() {
    _objectController = Object().GetComponent<game::Object>();
    // The field is the camera's starting view around the origin; it does not follow the
    // camera up. Without a camera there is no field to leave.
    if (const host::Camera* camera = Scene().MainCamera()) {
        _fieldHeight = camera->OrthographicSize();
        _fieldWidth = camera->OrthographicSize() * camera->Aspect();
    } else {
        _fieldHeight = _fieldWidth = std::numeric_limits<float>::infinity();
    }
}

void OutController::OnLateUpdate() {
    if (!_objectController || _objectController->OnKonveier()) {
        return;
    }
    host::SceneObject& piece = Object();
    // Already removed this frame by something else: it must not cost a life as well.
    if (piece.IsDestroyPending()) {
        return;
    }
    const glm::vec3 position = piece.Position();
    if (position.x <= _fieldWidth && position.x >= -_fieldWidth && position.y >= -_fieldHeight) {
        return;
    }
    if (GameController* controller = GameController::instance.Get()) {
        controller->SetLoseObjectsCount(controller->LoseObjectsCount() - 1);
        controller->SetLifes(controller->Lifes() - 1);
    }
    RunStats::CountLost();
    if (SoundController* sound = SoundController::instance.Get()) {
        sound->Play(SoundController::kLost);
    }
    if (LostMarks* marks = LostMarks::instance.Get()) {
        marks->ShowLost(position);
    }
    Scene().Destroy(piece);
}

}  // namespace game
