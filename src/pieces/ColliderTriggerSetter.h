#pragma once

#include <vector>

#include "host/physics/Collider.h"
#include "host/scene/Component.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// Switches a piece's solid colliders off while it rides the conveyor and on when thrown.
class ColliderTriggerSetter : public host::Component {
public:
    static void Describe(host::TypeBuilder<ColliderTriggerSetter>& t);

    std::vector<host::Ref<host::BoxCollider>> boxColliders;        // scene data
    std::vector<host::Ref<host::SphereCollider>> sphereColliders;  // scene data
    std::vector<host::Ref<host::MeshCollider>> meshColliders;      // scene data

    void SetTrigger(bool value);
};

}  // namespace game
