#pragma once

#include "host/render/Camera.h"
#include "host/scene/Component.h"

namespace game {

class Object;

// Keeps a riding piece at a fixed height relative to the camera while the camera rises.
class ObjectUpper : public host::Component {
public:
    void ObjectUp(float value);

    void OnStart() override;
    void OnDestroy() override;

    float yShift = 0;

private:
    host::Ref<game::Object> _objectController;
    host::Ref<host::Camera> _mainCamera;
};

}  // namespace game
