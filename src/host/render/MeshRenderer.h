#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>

#include "host/scene/Component.h"

namespace host {

template <class T>
class TypeBuilder;

// A lit primitive shape drawn at its object's world transform (scale included), moved and
// turned by `offset` and `rotation` in the object's space. Round shapes stand along +y.
class MeshRenderer : public Component {
public:
    std::string primitive = "box";  // box, cylinder, sphere, cone, torus, capsule
    // Box: extents. Cylinder, cone, capsule: x diameter, y height. Sphere: x diameter.
    // Torus: x outer diameter, y tube diameter.
    glm::vec3 size{1.0f, 1.0f, 1.0f};
    int segments = 16;
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    glm::vec3 offset{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};

    static void Describe(TypeBuilder<MeshRenderer>& t);
};

}  // namespace host
