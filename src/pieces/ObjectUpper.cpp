/*
 * Moves a conveyor piece with the camera by recording their height difference at start and
 * reapplying it on UpKonveier events while the piece still rides.
 */
#include "pieces/ObjectUpper.h"

#include "host/scene/Scene.h"
#include "host/scene/SceneObject.h"
#include "pieces/Object.h"
#include "rules/EventController.h"

namespace game {

void ObjectUpper::OnStart() {
    _objectController = Object().GetComponent<game::Object>();
    EventController::UpKonveier().Subscribe(this, &ObjectUpper::ObjectUp);
    _mainCamera = Scene().MainCamera();
    const float cameraY = _mainCamera ? _mainCamera->Object().Position().y : 0.0f;
    yShift = Object().Position().y - cameraY;
}

void ObjectUpper::ObjectUp(float) {
    if (!_objectController || !_objectController->OnKonveier() || !_mainCamera) {
        return;
    }
    glm::vec3 position = Object().Position();
    // Set from the camera, not accumulated: a piece at 7 under a camera at 10 has shift -3, so a
    // camera at 12 puts it at 9.
    position.y = _mainCamera->Object().Position().y + yShift;
    Object().SetPosition(position);
}

void ObjectUpper::OnDestroy() {
    EventController::UpKonveier().Unsubscribe(this, &ObjectUpper::ObjectUp);
}

}  // namespace game
