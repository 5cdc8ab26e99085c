/*
 * Ties a level's scenery to the camera and to the level-end event. Creation passes the conveyor on
 * and subscribes, start records the height difference between conveyor and camera, and each update
 * reapplies it. The level-end event schedules the removal by name, and destruction undoes both the
 * subscription and the pending call.
 */
#include "rules/LevelEnvironment.h"

#include <glm/vec3.hpp>

#include "host/data/FieldTraits.h"
#include "host/scene/Scene.h"
#include "pieces/TransporterController.h"
#include "rules/EventController.h"

namespace game {

namespace {

// Long enough for the level's pieces to vanish with their effect first.
constexpr float kSelfDestroyDelay = 0.6f;

}  // namespace

void LevelEnvironment::Describe(host::TypeBuilder<LevelEnvironment>& t) {
    t.Field("transporter", &LevelEnvironment::transporter);
    t.Method("SelfDestroy", &LevelEnvironment::SelfDestroy);
}

void LevelEnvironment::OnCreate() {
    if (TransporterController* controller = TransporterController::instance.Get()) {
        controller->SetTransporterSceneObject(transporter.Get());
    }
    EventController::LevelEnd().Subscribe(this, &LevelEnvironment::DeleteEnvironment);
}

void LevelEnvironment::OnStart() {
    _cameraMain = Scene().MainCamera();
    if (_cameraMain && transporter) {
        // With the conveyor at y 5 and the camera at y 2 the shift is 3; when the camera rises to
        // 4, OnUpdate puts the conveyor at 7.
        _transporterCameraShiftY = transporter->Position().y - _cameraMain->Object().Position().y;
    }
}

void LevelEnvironment::OnUpdate() {
    if (!_cameraMain || !transporter) {
        return;
    }
    const glm::vec3 position = transporter->Position();
    const float y = _cameraMain->Object().Position().y + _transporterCameraShiftY;
    // Only when the camera moved: a transform write makes the physics world look the
    // conveyor's colliders over again.
    if (y != position.y) {
        transporter->SetPosition({position.x, y, position.z});
    }
}

void LevelEnvironment::DeleteEnvironment() {
    Invoke("SelfDestroy", kSelfDestroyDelay);
}

void LevelEnvironment::SelfDestroy() {
    Scene().Destroy(Object());
}

void LevelEnvironment::OnDestroy() {
    EventController::LevelEnd().Unsubscribe(this, &LevelEnvironment::DeleteEnvironment);
    // The object can be destroyed before the delay has run out; the name must match the one given
    // to Invoke.
    CancelInvoke("SelfDestroy");
}

}  // namespace game
