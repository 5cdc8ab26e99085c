#pragma once

#include <glm/vec3.hpp>

#include "host/scene/Component.h"
#include "host/scene/SceneObject.h"
#include "host/time/Routine.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// Jitters the camera for a short time when an explosion asks for it. The offsets replace the
// shaken transform's local x and y, so that transform should rest at its parent's origin.
//
// Shakes may overlap: all running shakes of this component (the scene's one) share one rest
// position, taken by the first of them and restored when the last one ends (or is stopped), so
// a shake that starts during another never mistakes the other's offset for the camera's rest.
// The count and the rest belong to the component, so another scene's shakes never meet them.
class CameraShake : public host::Component {
public:
    static inline host::Ref<CameraShake> instance;
    static void Describe(host::TypeBuilder<CameraShake>& t);

    // Scene data.
    host::Ref<host::SceneObject> _cameraTransform;  // shaken, in its parent's local space
    float _shakeTime = 0;                           // seconds of game time per shake
    float _magnitude = 0;                           // largest offset along x and y

    // Starts one more shake; running shakes go on.
    void Shake();

    // Shakes of the published camera shake (the scene's) running now.
    static int RunningShakes() { return instance ? instance->_runningShakes : 0; }

    void OnCreate() override;

private:
    friend class ShakeHold;

    host::Routine ShakeCoroutine();

    int _runningShakes = 0;
    glm::vec3 _sharedRest{0.0f};
};

}  // namespace game
