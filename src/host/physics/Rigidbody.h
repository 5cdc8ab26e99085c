#pragma once

#include <glm/vec3.hpp>

#include "host/scene/Component.h"

namespace host {

class PhysicsBody;
template <class T>
class TypeBuilder;

// A rigid body made of the colliders on its object and its children. Dynamic bodies are
// moved by physics and written back to their object after each step; kinematic bodies follow
// their object's transform and push dynamic ones out of the way.
class Rigidbody : public Component {
public:
    enum class ForceMode { Impulse, VelocityChange };

    float mass = 1.0f;
    bool isKinematic = false;
    bool useGravity = true;
    // Per-axis locks. The game keeps pieces in the z = 0 plane, turning only about z.
    bool freezePositionX = false, freezePositionY = false, freezePositionZ = false;
    bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;
    float friction = -1.0f;     // < 0: the world's default
    float restitution = -1.0f;  // < 0: the world's default

    static void Describe(TypeBuilder<Rigidbody>& t);

    bool IsKinematic() const { return isKinematic; }
    // Switching to dynamic starts the body at rest: it keeps no velocity from its motion.
    void SetKinematic(bool kinematic);
    float Mass() const { return mass; }
    void SetMass(float m);

    glm::vec3 Velocity() const;
    void SetVelocity(const glm::vec3& v);
    glm::vec3 AngularVelocity() const;
    void SetAngularVelocity(const glm::vec3& w);
    bool IsSleeping() const;
    void WakeUp();
    void Sleep();

    // Centre of mass in the object's local space (the object's origin unless set).
    glm::vec3 CenterOfMass() const { return _centerOfMass; }
    void SetCenterOfMass(const glm::vec3& local);

    // Impulses always wake the body.
    void AddForce(const glm::vec3& impulse, ForceMode mode = ForceMode::Impulse);
    void AddForceAtPosition(const glm::vec3& impulse, const glm::vec3& worldPoint);
    void AddTorque(const glm::vec3& angularImpulse);

    glm::vec3 Position() const;  // of the centre of mass, world

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    void Changed();  // settings changed: rebuild before the next step

    glm::vec3 _centerOfMass{0.0f};
    PhysicsBody* _body = nullptr;
};

}  // namespace host
