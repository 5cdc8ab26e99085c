/*
 * Passes a component's settings, velocities and impulses on to the Bullet body that PhysicsWorld
 * keeps for it. Enabling registers the component with the scene's world and disabling removes it;
 * in between, `_body` leads to the PhysicsBody, which may hold no Bullet object, so motion calls
 * test both pointers. Changes to mass, centre of mass or kinematic state queue a rebuild, whereas
 * velocities and impulses act on the Bullet object at once.
 */
#include "host/physics/Rigidbody.h"

#include "host/data/FieldTraits.h"
#include "host/physics/BulletMath.h"
#include "host/physics/PhysicsWorld.h"
#include "host/scene/Scene.h"

namespace host {

void Rigidbody::Describe(TypeBuilder<Rigidbody>& t) {
    t.Field("mass", &Rigidbody::mass, Range::Above(0, 1e6))
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("freezePositionX", &Rigidbody::freezePositionX)
        .Field("freezePositionY", &Rigidbody::freezePositionY)
        .Field("freezePositionZ", &Rigidbody::freezePositionZ)
        .Field("freezeRotationX", &Rigidbody::freezeRotationX)
        .Field("freezeRotationY", &Rigidbody::freezeRotationY)
        .Field("freezeRotationZ", &Rigidbody::freezeRotationZ)
        .Field("friction", &Rigidbody::friction, Range::From(0, 10))
        .Field("restitution", &Rigidbody::restitution, Range::From(0, 1))
        .Field("centerOfMass", &Rigidbody::_centerOfMass, Range::Within(1e3));
}

void Rigidbody::OnEnable() {
    Scene().Physics().AddRigidbody(*this);
}

void Rigidbody::OnDisable() {
    Scene().Physics().RemoveRigidbody(*this);
}

// Without a body there is nothing to queue: the new value simply stays in its member.
void Rigidbody::Changed() {
    if (_body) {
        _body->world.MarkDirty(*_body);
    }
}

void Rigidbody::SetKinematic(bool kinematic) {
    // Setting the same state again must not clear the velocity or cost a rebuild.
    if (kinematic == isKinematic) {
        return;
    }
    isKinematic = kinematic;
    if (_body && _body->body) {
        // Whatever it moved at as a kinematic body is not kept.
        _body->body->setLinearVelocity(btVector3(0, 0, 0));
        _body->body->setAngularVelocity(btVector3(0, 0, 0));
    }
    Changed();
}

void Rigidbody::SetMass(float m) {
    mass = m;
    Changed();
}

void Rigidbody::SetCenterOfMass(const glm::vec3& local) {
    _centerOfMass = local;
    Changed();
}

// A kinematic body reads as zero here even while its object is being moved.
glm::vec3 Rigidbody::Velocity() const {
    return _body && _body->body && !isKinematic ? ToGlm(_body->body->getLinearVelocity())
                                                : glm::vec3(0.0f);
}

// Without a Bullet object, or while kinematic, the value is dropped and not remembered for later.
void Rigidbody::SetVelocity(const glm::vec3& v) {
    if (_body && _body->body && !isKinematic) {
        // Setting a velocity does not wake a body in Bullet, and a sleeping one would not move
        // with it.
        _body->world.WakeBody(*_body);
        _body->body->setLinearVelocity(ToBt(v));
    }
}

glm::vec3 Rigidbody::AngularVelocity() const {
    return _body && _body->body && !isKinematic ? ToGlm(_body->body->getAngularVelocity())
                                                : glm::vec3(0.0f);
}

void Rigidbody::SetAngularVelocity(const glm::vec3& w) {
    if (_body && _body->body && !isKinematic) {
        _body->world.WakeBody(*_body);
        _body->body->setAngularVelocity(ToBt(w));
    }
}

bool Rigidbody::IsSleeping() const {
    if (!_body || !_body->body || isKinematic) {
        return false;
    }
    const btRigidBody& b = *_body->body;
    // Two kinds of rest count: Bullet's own deactivation, and the world holding the body as
    // resting.
    return !b.isActive() || _body->world.IsResting(b);
}

void Rigidbody::WakeUp() {
    if (_body) {
        _body->world.WakeBody(*_body);
    }
}

void Rigidbody::Sleep() {
    if (_body && _body->body && !isKinematic) {
        // Cleared first, so that the old motion does not resume on waking.
        _body->body->setLinearVelocity(btVector3(0, 0, 0));
        _body->body->setAngularVelocity(btVector3(0, 0, 0));
        _body->body->setActivationState(ISLAND_SLEEPING);
    }
}

void Rigidbody::AddForce(const glm::vec3& impulse, ForceMode mode) {
    if (!_body || !_body->body || isKinematic) {
        return;
    }
    _body->world.WakeBody(*_body);
    if (mode == ForceMode::VelocityChange) {
        // Mass plays no part here: 3 adds 3 to the speed, where an impulse of 3 on mass 2 adds
        // 1.5. Bullet applies the linear factor to impulses itself but not to a velocity being
        // set, so locked axes need it here.
        _body->body->setLinearVelocity(_body->body->getLinearVelocity() +
                                       ToBt(impulse) * _body->body->getLinearFactor());
    } else {
        _body->body->applyCentralImpulse(ToBt(impulse));
    }
}

void Rigidbody::AddForceAtPosition(const glm::vec3& impulse, const glm::vec3& worldPoint) {
    if (!_body || !_body->body || isKinematic) {
        return;
    }
    _body->world.WakeBody(*_body);
    // Bullet wants the offset from the centre of mass. An impulse of 2 along y, applied 3 to the
    // right of it, also gives an angular impulse of 6 about z.
    const btVector3 rel = ToBt(worldPoint) - _body->body->getCenterOfMassPosition();
    _body->body->applyImpulse(ToBt(impulse), rel);
}

void Rigidbody::AddTorque(const glm::vec3& angularImpulse) {
    if (!_body || !_body->body || isKinematic) {
        return;
    }
    _body->world.WakeBody(*_body);
    _body->body->applyTorqueImpulse(ToBt(angularImpulse));
}

// While a Bullet object exists its pose wins, so a newly set centre of mass shows only after the
// rebuild.
glm::vec3 Rigidbody::Position() const {
    if (_body && _body->body) {
        return ToGlm(_body->body->getCenterOfMassPosition());
    }
    return Object().TransformPoint(_centerOfMass);
}

}  // namespace host
