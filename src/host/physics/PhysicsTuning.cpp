// The padded shapes' vtables are emitted here, and with them Bullet's inline
// btBoxShape::getPlane, which g++ 12 flags as maybe-uninitialized.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "host/physics/PhysicsTuning.h"

#include <algorithm>
#include <vector>

namespace host {

namespace {
// Grows the box on both sides of each axis, so one 1 unit wide becomes 1.04 wide.
void Pad(btVector3& aabbMin, btVector3& aabbMax) {
    const btVector3 pad(kShapeAabbPad, kShapeAabbPad, kShapeAabbPad);
    aabbMin -= pad;
    aabbMax += pad;
}
}  // namespace

// The padding shows in every bounding box asked of the shape, also in a compound built from it.
// PhysicsWorld::ShapeDistance takes the same amount off again when it compares boxes, so the two
// must change together.
void PaddedBoxShape::getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const {
    btBoxShape::getAabb(t, aabbMin, aabbMax);
    Pad(aabbMin, aabbMax);
}
void PaddedSphereShape::getAabb(const btTransform& t, btVector3& aabbMin,
                                btVector3& aabbMax) const {
    btSphereShape::getAabb(t, aabbMin, aabbMax);
    Pad(aabbMin, aabbMax);
}
void PaddedHullShape::getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const {
    btConvexHullShape::getAabb(t, aabbMin, aabbMax);
    Pad(aabbMin, aabbMax);
}

void ApplyWorldTuning(btDiscreteDynamicsWorld& world, const PhysicsTuning& tuning) {
    // Bullet hands this gravity to dynamic bodies as they are added, so a body's own gravity must
    // be set after addRigidBody, as PhysicsWorld::Rebuild does.
    world.setGravity(tuning.gravity);

    btContactSolverInfo& info = world.getSolverInfo();
    info.m_numIterations = tuning.solverIterations;
    info.m_splitImpulse = tuning.splitImpulse ? 1 : 0;
    info.m_splitImpulsePenetrationThreshold = tuning.splitImpulsePenetrationThreshold;
    info.m_splitImpulseTurnErp = tuning.splitImpulseTurnErp;
    info.m_erp = tuning.erp;
    info.m_erp2 = tuning.erp2;
    info.m_globalCfm = tuning.globalCfm;
    info.m_warmstartingFactor = tuning.warmstartingFactor;
    info.m_solverMode = tuning.solverMode;

    // Bullet keeps this as a process global; every world in the process shares it.
    gDeactivationTime = tuning.deactivationTime;
}

// PhysicsWorld::Rebuild calls this first and then writes the rigid body's own friction,
// restitution and freeze factors over these values, so the order of the two matters.
void ApplyBodyTuning(btRigidBody& body, const PhysicsTuning& tuning, bool round) {
    body.setDamping(tuning.linearDamping, tuning.angularDamping);
    body.setFriction(tuning.friction);
    body.setRollingFriction(round ? tuning.roundRollingFriction : tuning.rollingFriction);
    body.setSpinningFriction(tuning.spinningFriction);
    body.setRestitution(tuning.restitution);
    body.setSleepingThresholds(tuning.linearSleepingThreshold, tuning.angularSleepingThreshold);
    body.setContactProcessingThreshold(tuning.contactProcessingThreshold);

    if (const btCollisionShape* shape = body.getCollisionShape()) {
        btVector3 aabbMin;
        btVector3 aabbMax;
        shape->getAabb(btTransform::getIdentity(), aabbMin, aabbMax);
        const btVector3 half = (aabbMax - aabbMin) * btScalar(0.5);
        // The box includes kShapeAabbPad: a piece 0.3 thick has a half extent of 0.17, which gives
        // a motion threshold of 0.085 per step and a swept radius of 0.136.
        const btScalar smallest = std::min({half.x(), half.y(), half.z()});
        body.setCcdMotionThreshold(tuning.ccdMotionThresholdFraction * smallest);
        body.setCcdSweptSphereRadius(tuning.ccdSweptSphereFraction * smallest);
    }

    if (tuning.lockToPlane) {
        body.setLinearFactor(btVector3(1, 1, 0));
        body.setAngularFactor(btVector3(0, 0, 1));
    }
}

// Records the mass properties that Wake puts back, so the body must have its real mass now.
// Tracking one that is resting would store mass 0; PhysicsWorld::WakeBody therefore calls Untrack
// first.
void RestKeeper::Track(btRigidBody& body) {
    State state;
    state.mass = body.getMass();
    const btVector3 inv = body.getInvInertiaDiagLocal();
    // Bullet keeps the inverse inertia, where 0 means the axis cannot turn; setMassProps takes the
    // plain value and uses 0 the same way. An inverse of 4 is stored as 0.25.
    state.inertia = btVector3(inv.x() != 0 ? 1 / inv.x() : 0, inv.y() != 0 ? 1 / inv.y() : 0,
                              inv.z() != 0 ? 1 / inv.z() : 0);
    bodies_[&body] = state;
}

void RestKeeper::Untrack(btRigidBody& body) {
    auto it = bodies_.find(&body);
    if (it == bodies_.end()) {
        return;
    }
    if (it->second.resting) {
        // The state holds the only copy of the real mass, so it is restored before the entry is
        // erased.
        Wake(body, it->second);
    }
    bodies_.erase(it);
}

bool RestKeeper::IsResting(const btRigidBody& body) const {
    auto it = bodies_.find(&body);
    return it != bodies_.end() && it->second.resting;
}

btScalar RestKeeper::MassOf(const btRigidBody& body) const {
    auto it = bodies_.find(&body);
    return it != bodies_.end() ? it->second.mass : body.getMass();
}

RestKeeper::State* RestKeeper::Find(const btCollisionObject* object) {
    auto it = bodies_.find(object);
    return it != bodies_.end() ? &it->second : nullptr;
}

// With zero inverse mass the solver cannot push the body, so it acts as fixed ground for what lies
// on it. Its velocities are cleared first, or contacts would still see a moving surface.
void RestKeeper::Rest(btRigidBody& body, State& state) {
    state.resting = true;
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.setMassProps(0, btVector3(0, 0, 0));  // also sets CF_STATIC_OBJECT
    body.updateInertiaTensor();
    // Makes isActive() false, so PhysicsWorld::SyncFromBullet passes the body over.
    body.setActivationState(ISLAND_SLEEPING);
}

// Undoes Rest. Clearing slowFor means the body must be slow for the whole restTime again before it
// can rest.
void RestKeeper::Wake(btRigidBody& body, State& state) {
    state.resting = false;
    state.slowFor = 0;
    // A non-zero mass clears the static flag and brings back the gravity force, which Bullet
    // derives from the mass.
    body.setMassProps(state.mass, state.inertia);
    body.updateInertiaTensor();
    body.activate(true);
}

// Times how long bodies have been slow, reads the contacts, and only then changes any body. Waking
// here needs a fast body in contact; a support that disappears is not noticed, so
// PhysicsWorld::EndContactsOf wakes the neighbours itself.
void RestKeeper::Update(btDiscreteDynamicsWorld& world, btScalar dt) {
    const btScalar restV2 = tuning_.restLinearSpeed * tuning_.restLinearSpeed;
    const btScalar restW2 = tuning_.restAngularSpeed * tuning_.restAngularSpeed;
    const btScalar wakeV2 = tuning_.wakeLinearSpeed * tuning_.wakeLinearSpeed;
    const btScalar wakeW2 = tuning_.wakeAngularSpeed * tuning_.wakeAngularSpeed;

    for (auto& [object, state] : bodies_) {
        if (state.resting) {
            continue;
        }
        const btRigidBody* body = btRigidBody::upcast(object);
        const bool slow = body->getLinearVelocity().length2() < restV2 &&
                          body->getAngularVelocity().length2() < restW2;
        // A single step above either rest speed starts the count over.
        state.slowFor = slow ? state.slowFor + dt : 0;
    }

    // Walk the contacts once: wake resting bodies touched by fast ones, and find which slow
    // bodies are held up by something that does not move.
    std::vector<btRigidBody*> toWake;
    // Changes wait until the walk is over, so the outcome does not depend on manifold order.
    // Support therefore spreads one layer per update: in a slow stack of three, the bottom piece
    // rests first, the middle one an update later, then the top.
    std::vector<btRigidBody*> supported;
    btDispatcher* dispatcher = world.getDispatcher();
    const int manifolds = dispatcher->getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
        bool touching = false;
        for (int c = 0; c < manifold->getNumContacts() && !touching; ++c) {
            // A manifold can outlive the touch, with its points already apart; penetrating points
            // have a negative distance and count.
            touching = manifold->getContactPoint(c).getDistance() < btScalar(0.01);
        }
        if (!touching) {
            continue;
        }
        const btCollisionObject* objects[2] = {manifold->getBody0(), manifold->getBody1()};
        State* states[2] = {Find(objects[0]), Find(objects[1])};
        // Either body may be the one held up or the one to wake, so the pair is looked at from
        // both sides.
        for (int side = 0; side < 2; ++side) {
            const btCollisionObject* self = objects[side];
            const btCollisionObject* other = objects[1 - side];
            State* selfState = states[side];
            if (!selfState) {
                continue;
            }
            State* otherState = states[1 - side];
            // A tracked body gives support only while it rests itself; an untracked one is judged
            // by Bullet's static flag.
            const bool otherStill = otherState ? otherState->resting : other->isStaticObject();
            auto* selfBody = const_cast<btRigidBody*>(btRigidBody::upcast(self));
            if (selfState->resting) {
                const btRigidBody* otherBody = btRigidBody::upcast(other);
                // The wake speeds lie above the rest speeds, so a neighbour creeping at 0.08
                // units/s is too fast to rest but too slow to wake this one.
                if (otherState && !otherState->resting && otherBody &&
                    (otherBody->getLinearVelocity().length2() > wakeV2 ||
                     otherBody->getAngularVelocity().length2() > wakeW2)) {
                    toWake.push_back(selfBody);
                }
            } else if (otherStill && selfState->slowFor >= tuning_.restTime) {
                supported.push_back(selfBody);
            }
        }
    }

    for (btRigidBody* body : toWake) {
        State* state = Find(body);
        // A body touched through several manifolds is listed more than once; the check makes the
        // repeats do nothing.
        if (state && state->resting) {
            Wake(*body, *state);
        }
    }
    // No body is in both lists, since one takes only resting bodies and the other only moving
    // ones, so nothing woken above is put back to rest here.
    for (btRigidBody* body : supported) {
        State* state = Find(body);
        if (state && !state->resting) {
            Rest(*body, *state);
        }
    }
}

}  // namespace host
