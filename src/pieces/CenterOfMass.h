#pragma once

#include <glm/vec3.hpp>

#include "host/physics/Rigidbody.h"
#include "host/scene/Component.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// Moves its body's centre of mass to a configured local point.
class CenterOfMass : public host::Component {
public:
    static void Describe(host::TypeBuilder<CenterOfMass>& t);

    glm::vec3 CenterOfMass2{0.0f};  // scene data, body-local
    glm::vec3 center{0.0f};         // the body's current centre of mass, world

    void OnStart() override;
    void OnUpdate() override;

private:
    host::Ref<host::Rigidbody> r;
};

}  // namespace game
