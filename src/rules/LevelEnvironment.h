#pragma once

#include "host/render/Camera.h"
#include "host/scene/Component.h"
#include "host/scene/SceneObject.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// The scenery of one level with its conveyor: hands the conveyor to the conveyor controller,
// keeps it at a fixed height above the camera, and removes itself after the level ends.
class LevelEnvironment : public host::Component {
public:
    static void Describe(host::TypeBuilder<LevelEnvironment>& t);

    host::Ref<host::SceneObject> transporter;  // scene data

    void DeleteEnvironment();
    void SelfDestroy();

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    host::Ref<host::Camera> _cameraMain;
    float _transporterCameraShiftY = 0;
};

}  // namespace game
