/*
 * Works out a body's pose and kind from its live scene object, and checks ancestors for pending
 * destruction.
 */
#include "host/physics/PhysicsBody.h"

#include "host/physics/BulletMath.h"
#include "host/physics/Rigidbody.h"
#include "host/scene/SceneObject.h"

namespace host {

PhysicsBody::~PhysicsBody() = default;

bool PhysicsBody::IsDynamic() const {
    return rigidbody && !rigidbody->isKinematic;
}

btTransform PhysicsBody::Frame() const {
    btTransform pose(ToBt(owner->Rotation()), ToBt(owner->Position()));
    if (rigidbody) {
        // The offset is scaled but unrotated, so the product turns it with the object: centre
        // (1,0,0) at scale 2 lands 2 units along its own x axis.
        pose = pose * btTransform(btQuaternion::getIdentity(),
                                  ToBt(rigidbody->CenterOfMass() * owner->LossyScale()));
    }
    return pose;
}

bool DestroyRequested(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->Parent()) {
        if (p->IsDestroyPending()) {
            return true;
        }
    }
    return false;
}

}  // namespace host
