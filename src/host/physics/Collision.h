#pragma once

#include <glm/vec3.hpp>
#include <vector>

namespace host {

class Collider;
class Rigidbody;
class SceneObject;

struct ContactPoint {
    glm::vec3 point{0.0f};   // world position on the other collider's surface
    glm::vec3 normal{0.0f};  // world normal pointing from the other collider to this one
    float separation = 0;    // negative when penetrating
};

// One contact report of one collider pair, as seen by one side. The pointers are valid for
// the length of the call; keep a Ref to hold on to them.
struct Collision {
    Collider* collider = nullptr;    // this side's collider
    Collider* other = nullptr;       // the other side's collider
    Rigidbody* otherBody = nullptr;  // null when the other side is static
    glm::vec3 impulse{0.0f};         // total impulse the step applied to this side
    std::vector<ContactPoint> contacts;

    SceneObject& OtherObject() const;  // the object the other collider sits on
};

}  // namespace host
