// The padded shapes' vtables are emitted here, and with them Bullet's inline
// btBoxShape::getPlane, which g++ 12 flags as maybe-uninitialized.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "host/physics/PhysicsTuning.h"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace host {

namespace {
// Bits of a tuned body's user index 3 (Bullet leaves it at -1 on other bodies).
constexpr int kRollsBit = 1;
constexpr int kLetGoBit = 2;  // rolling friction let go: the body is tipping about a corner
bool HasBit(const btCollisionObject& o, int bit) {
    const int flags = o.getUserIndex3();
    return flags >= 0 && (flags & bit) != 0;
}
void SetBit(btCollisionObject& o, int bit, bool on) {
    const int flags = std::max(o.getUserIndex3(), 0);
    o.setUserIndex3(on ? flags | bit : flags & ~bit);
}
btScalar CombinedRollingFriction(const btCollisionObject* a, const btCollisionObject* b) {
    if (HasBit(*a, kLetGoBit) || HasBit(*b, kLetGoBit)) {
        return 0;
    }
    return btManifoldResult::calculateCombinedRollingFriction(a, b);
}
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
    // Also a process global: no rolling friction on a contact of a body that was let go.
    gCalculateCombinedRollingFrictionCallback = &CombinedRollingFriction;
}

void ApplyBodyTuning(btRigidBody& body, const PhysicsTuning& tuning, bool round) {
    body.setDamping(tuning.linearDamping, tuning.angularDamping);
    body.setFriction(tuning.friction);
    body.setRollingFriction(round ? tuning.roundRollingFriction : tuning.rollingFriction);
    body.setUserIndex3(0);
    SetBit(body, kRollsBit, round);
    body.setSpinningFriction(tuning.spinningFriction);
    body.setRestitution(tuning.restitution);
    body.setSleepingThresholds(tuning.linearSleepingThreshold, tuning.angularSleepingThreshold);
    body.setContactProcessingThreshold(tuning.contactProcessingThreshold);

    if (const btCollisionShape* shape = body.getCollisionShape()) {
        btVector3 aabbMin;
        btVector3 aabbMax;
        shape->getAabb(btTransform::getIdentity(), aabbMin, aabbMax);
        const btVector3 half = (aabbMax - aabbMin) * btScalar(0.5);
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

bool RestKeeper::Held(const btRigidBody& body, const State& state) const {
    if (!tuning_.lockToPlane) {
        return true;
    }
    // A little beyond its points: Bullet's points on a rounded corner or a hull's edge stand
    // a little apart from where the shapes meet.
    constexpr btScalar kTolerance = btScalar(0.03);
    // A body that rolls is also held by its rolling friction.
    const btScalar reach = kTolerance + (HasBit(body, kRollsBit) ? state.rollingHold : 0);
    const btVector3& centre = body.getCenterOfMassPosition();
    if (centre.x() >= state.supportLo - reach && centre.x() <= state.supportHi + reach) {
        return true;  // over what it stands on
    }
    // Beside its points it may still hang or lean on them: whether pushes within their
    // friction cones carry its weight, leaving no more turn than `reach` times the weight,
    // tried on each basis of one, two and three cone edges.
    struct Column {
        btScalar x, y, turn;
    };
    std::vector<Column> columns;
    for (const Touch& t : touches_) {
        if (t.body != &body) {
            continue;
        }
        for (const btScalar side : {btScalar(-1), btScalar(1)}) {
            const btScalar dx = t.nx - side * t.friction * t.ny;
            const btScalar dy = t.ny + side * t.friction * t.nx;
            columns.push_back({dx, dy, (t.x - centre.x()) * dy - (t.y - centre.y()) * dx});
        }
    }
    constexpr btScalar kEps = btScalar(1e-6);
    const size_t n = columns.size();
    for (size_t i = 0; i < n; ++i) {
        const Column& a = columns[i];
        for (size_t j = i + 1; j < n; ++j) {
            const Column& b = columns[j];
            const btScalar det = a.x * b.y - b.x * a.y;
            if (std::abs(det) > kEps) {
                // The weight (0, 1) from a and b alone.
                const btScalar u = -b.x / det, v = a.x / det;
                if (u >= -kEps && v >= -kEps && std::abs(u * a.turn + v * b.turn) <= reach) {
                    return true;
                }
            }
            for (size_t k = j + 1; k < n; ++k) {
                const Column& c = columns[k];
                const btScalar d = a.x * (b.y * c.turn - c.y * b.turn) -
                                   b.x * (a.y * c.turn - c.y * a.turn) +
                                   c.x * (a.y * b.turn - b.y * a.turn);
                if (std::abs(d) < kEps) {
                    continue;
                }
                // Cramer's rule for (0, 1, 0).
                const btScalar u = -(b.x * c.turn - c.x * b.turn) / d;
                const btScalar v = (a.x * c.turn - c.x * a.turn) / d;
                const btScalar w = -(a.x * b.turn - b.x * a.turn) / d;
                if (u >= -kEps && v >= -kEps && w >= -kEps) {
                    return true;
                }
            }
        }
    }
    return false;
}

void RestKeeper::Rest(btRigidBody& body, State& state) {
    state.resting = true;
    SetBit(body, kLetGoBit, false);
    state.touchedStep = step_;
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.setMassProps(0, btVector3(0, 0, 0));  // also sets CF_STATIC_OBJECT
    body.updateInertiaTensor();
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

void RestKeeper::Update(btDiscreteDynamicsWorld& world, btScalar dt) {
    const btScalar restV2 = tuning_.restLinearSpeed * tuning_.restLinearSpeed;
    const btScalar restW2 = tuning_.restAngularSpeed * tuning_.restAngularSpeed;
    const btScalar wakeV2 = tuning_.wakeLinearSpeed * tuning_.wakeLinearSpeed;
    const btScalar wakeW2 = tuning_.wakeAngularSpeed * tuning_.wakeAngularSpeed;
    const btScalar sleepV2 = tuning_.linearSleepingThreshold * tuning_.linearSleepingThreshold;
    const btScalar sleepW2 = tuning_.angularSleepingThreshold * tuning_.angularSleepingThreshold;

    ++step_;
    std::vector<btRigidBody*> unsupported;
    for (auto& [object, state] : bodies_) {
        if (state.resting) {
            // Touching nothing since the last step: what held it up went away too slowly to
            // wake it.
            if (state.touchedStep + 1 < step_) {
                unsupported.push_back(const_cast<btRigidBody*>(btRigidBody::upcast(object)));
            }
            continue;
        }
        const btRigidBody* body = btRigidBody::upcast(object);
        const bool slow = body->getLinearVelocity().length2() < restV2 &&
                          body->getAngularVelocity().length2() < restW2;
        state.slowFor = slow ? state.slowFor + dt : 0;
        // Slow enough for Bullet to count towards putting its island to sleep.
        state.calm = body->getLinearVelocity().length2() < sleepV2 &&
                     body->getAngularVelocity().length2() < sleepW2;
        state.supportLo = BT_LARGE_FLOAT;
        state.supportHi = -BT_LARGE_FLOAT;
        state.rollingHold = 0;
        state.touching = false;
    }

    // Walk the contacts once: wake resting bodies touched by fast ones, and find which slow
    // bodies are held up by something that does not move.
    std::vector<btRigidBody*> toWake;
    std::vector<btRigidBody*> supported;
    std::vector<btRigidBody*> touchingCalm;  // calm (see State), touching something
    touches_.clear();
    btDispatcher* dispatcher = world.getDispatcher();
    const int manifolds = dispatcher->getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
        bool touching = false;
        for (int c = 0; c < manifold->getNumContacts() && !touching; ++c) {
            touching = manifold->getContactPoint(c).getDistance() < btScalar(0.01);
        }
        if (!touching) {
            continue;
        }
        const btCollisionObject* objects[2] = {manifold->getBody0(), manifold->getBody1()};
        State* states[2] = {Find(objects[0]), Find(objects[1])};
        for (int side = 0; side < 2; ++side) {
            const btCollisionObject* self = objects[side];
            const btCollisionObject* other = objects[1 - side];
            State* selfState = states[side];
            if (!selfState) {
                continue;
            }
            State* otherState = states[1 - side];
            const bool otherStill = otherState ? otherState->resting : other->isStaticObject();
            auto* selfBody = const_cast<btRigidBody*>(btRigidBody::upcast(self));
            if (selfState->resting) {
                selfState->touchedStep = step_;
                const btRigidBody* otherBody = btRigidBody::upcast(other);
                if (otherState && !otherState->resting && otherBody &&
                    (otherBody->getLinearVelocity().length2() > wakeV2 ||
                     otherBody->getAngularVelocity().length2() > wakeW2)) {
                    toWake.push_back(selfBody);
                }
            } else if (selfState->calm) {
                // Every touching point holds it up, whatever it touches.
                // Points a little apart still push once the gap closes in the step.
                for (int c = 0; c < manifold->getNumContacts(); ++c) {
                    const btManifoldPoint& pt = manifold->getContactPoint(c);
                    if (pt.getDistance() < btScalar(0.02)) {
                        if (!selfState->touching) {
                            selfState->touching = true;
                            touchingCalm.push_back(selfBody);
                        }
                        const btVector3& at =
                            side == 0 ? pt.getPositionWorldOnA() : pt.getPositionWorldOnB();
                        // Bullet's normal points from B to A: it pushes A along it.
                        const btVector3 push =
                            side == 0 ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB;
                        // Only a push that could carry the weight alone (the upright
                        // within its friction cone) marks where it stands; one from the
                        // side, as a wall's, only counts in Held's cones.
                        const btScalar mu = pt.m_combinedFriction;
                        if (push.y() > 0 && push.y() * push.y() * (1 + mu * mu) >= 1) {
                            selfState->supportLo = std::min(selfState->supportLo, at.x());
                            selfState->supportHi = std::max(selfState->supportHi, at.x());
                        }
                        selfState->rollingHold =
                            std::max(selfState->rollingHold, pt.m_combinedRollingFriction);
                        touches_.push_back(
                            {selfBody, at.x(), at.y(), push.x(), push.y(), pt.m_combinedFriction});
                    }
                }
                if (otherStill && selfState->slowFor >= tuning_.restTime) {
                    supported.push_back(selfBody);
                }
            }
        }
    }

    for (btRigidBody* body : unsupported) {
        toWake.push_back(body);
    }
    for (btRigidBody* body : toWake) {
        State* state = Find(body);
        if (state && state->resting) {
            Wake(*body, *state);
        }
    }
    // Bullet would put a slow body's island to sleep after gDeactivationTime however it
    // stands: one that its contacts do not hold is starting to tip, and is kept awake. Rolling
    // friction would hold it there, tilted on a corner, so a body that does not roll is let go
    // of it until it stands where its contacts hold it.
    bool lettingGo = false;
    for (btRigidBody* body : touchingCalm) {
        State& state = *Find(body);
        state.held = Held(*body, state);
        if (state.held) {
            SetBit(*body, kLetGoBit, false);
            continue;
        }
        body->activate();
        if (!HasBit(*body, kRollsBit) && !HasBit(*body, kLetGoBit)) {
            SetBit(*body, kLetGoBit, true);
            lettingGo = true;
        }
    }
    // Its contact points keep the friction they were made with until they are found again.
    for (int m = 0; lettingGo && m < manifolds; ++m) {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
        if (HasBit(*manifold->getBody0(), kLetGoBit) || HasBit(*manifold->getBody1(), kLetGoBit)) {
            for (int c = 0; c < manifold->getNumContacts(); ++c) {
                manifold->getContactPoint(c).m_combinedRollingFriction = 0;
            }
        }
    }
    for (btRigidBody* body : supported) {
        State* state = Find(body);
        if (state && !state->resting && state->held) {
            Rest(*body, *state);
        }
    }
}

}  // namespace host
