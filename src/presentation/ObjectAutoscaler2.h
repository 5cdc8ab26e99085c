#pragma once

#include "host/scene/Component.h"
#include "rules/AutoscaleTypes.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// Stretches its object's sprite, before its first frame, so that it covers the main camera's
// view in width, height or both. It sets the z scale to 0, so it is only for sprites and other
// flat scenery: never on lit meshes or on anything with a collider.
class ObjectAutoscaler2 : public host::Component {
public:
    static void Describe(host::TypeBuilder<ObjectAutoscaler2>& t);

    AutoscaleTypes scaleType = AutoscaleTypes::Width;  // scene data

    void OnStart() override;
};

}  // namespace game
