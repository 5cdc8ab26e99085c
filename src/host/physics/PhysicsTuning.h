#pragma once

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <btBulletDynamicsCommon.h>

#include <unordered_map>
#include <vector>

namespace host {

// Bullet settings that make a pile of household pieces come to rest quickly and stay put.
// Units: 1 unit = 1 m, masses 0.5-3 kg, pieces 0.3-1.2 units across, fixed step 1/60 s with
// one substep. Measured numbers and the reasons for each value are in docs/physics-tuning.md.
struct PhysicsTuning {
    btVector3 gravity{0, btScalar(-9.81), 0};

    // --- World / solver ---
    // A pile is a tall stack of contacts; the default 10 iterations leave residual velocity
    // in the lower layers that never falls under the sleeping thresholds.
    int solverIterations = 20;
    // Split impulse resolves penetration with a separate position pass, so the penetration
    // correction does not add kinetic energy (the default Baumgarte push makes pieces pop).
    bool splitImpulse = true;
    // Penetration deeper than this (negative distance) uses split impulse; shallower uses
    // the velocity bias. Bullet's default -0.04 suits our sizes.
    btScalar splitImpulsePenetrationThreshold = btScalar(-0.02);
    btScalar splitImpulseTurnErp = btScalar(0.1);
    // Baumgarte factor for the velocity pass (Bullet default 0.2). Kept at the default: a
    // lower value lets wedged pieces sink slowly, a higher one makes them jitter.
    btScalar erp = btScalar(0.2);
    btScalar erp2 = btScalar(0.8);
    // Constraint force mixing; 0 is rigid. Softness here makes piles sag.
    btScalar globalCfm = btScalar(0);
    // Warm starting reuses last step's impulses: essential for stacks to be still.
    btScalar warmstartingFactor = btScalar(0.85);
    // Solver mode: warm starting + SIMD (Bullet's default). Randomised order was measured as
    // no better for sleeping and costs determinism across platforms.
    int solverMode = SOLVER_USE_WARMSTARTING | SOLVER_SIMD;

    // Time a whole island must stay under the sleeping thresholds before it sleeps. Bullet's
    // global; 2 s by default, which reads as "the pile keeps twitching" in play.
    btScalar deactivationTime = btScalar(0.3);

    // --- Per body ---
    btScalar linearDamping = btScalar(0.05);
    // A tumbling piece keeps 30% of its spin after a second, so one knocked off the pile's top
    // stops turning over on the way down.
    btScalar angularDamping = btScalar(0.7);
    // 0.85 between two pieces: with 0.64 freshly landed pieces slid down the pile's flank;
    // 1.0-1.5 made piles creep and twitch. 0.92 rather than 0.9 once rolling friction let go
    // of tipping pieces (see docs/physics-tuning.md).
    btScalar friction = btScalar(0.92);
    // Bullet's rolling friction resists turning about a contact point by up to this lever arm
    // times the contact force (summed over both bodies, each times the other's friction), so
    // it also holds a body tilted on one corner while its centre of mass is within the lever
    // of the corner: at 0.1 (0.18 combined) a mug stood on one corner at 20 degrees. It damps
    // rocking in the pile, so bodies keep it, but RestKeeper lets go of it for a body that does
    // not roll as soon as its contacts alone do not hold it, and the body tips.
    btScalar rollingFriction = btScalar(0.08);
    // Bodies that roll in the plane they turn in (spheres, cans lying along the turning axis):
    // without rolling friction they roll off the platform, and at 0.1 a can landing on the
    // pile's top rolled down its whole flank for 2 s.
    btScalar roundRollingFriction = btScalar(0.25);
    // Static bodies (the platform): what a round body rolling on it meets besides its own.
    btScalar staticRollingFriction = btScalar(0.2);
    btScalar spinningFriction = btScalar(0);
    // Household pieces do not bounce; any restitution keeps the pile jittering.
    btScalar restitution = btScalar(0);
    // Speeds below which a body counts as resting (units/s, rad/s). Low, so a sleeping body was
    // really still (under 0.1 units/s) when it went to sleep.
    btScalar linearSleepingThreshold = btScalar(0.1);
    btScalar angularSleepingThreshold = btScalar(0.2);
    // Contacts are kept up to this distance; Bullet's default (BT_LARGE_FLOAT) is fine for
    // dynamic pieces and keeps contacts in the manifold across steps.
    btScalar contactProcessingThreshold = BT_LARGE_FLOAT;

    // Continuous collision: a piece moving more than this per step is swept with a sphere of
    // ccdSweptSphereFraction * its smallest half extent. Falling 5 units gives ~10 u/s =
    // 0.17 per step, which is more than half of the smallest piece (0.3).
    btScalar ccdMotionThresholdFraction = btScalar(0.5);
    btScalar ccdSweptSphereFraction = btScalar(0.8);

    // Restrict bodies to the z = 0 plane (translate in x/y, rotate about z only).
    bool lockToPlane = true;

    // --- Resting single bodies (RestKeeper) ---
    // Bullet sleeps whole islands, and a pile is one island: one piece rocking on an edge keeps
    // all 200 awake. RestKeeper lets a piece rest on its own once it has stayed this slow for
    // restTime while touching the platform or another resting piece. 0.1 s / 0.07 units/s: a
    // slowly slumping column (0.04-0.07 units/s) is held where it is instead of creeping for
    // seconds; anything touching it that moves faster than the wake speeds frees it again.
    btScalar restLinearSpeed = btScalar(0.07);
    btScalar restAngularSpeed = btScalar(0.1);
    btScalar restTime = btScalar(0.1);
    // A resting piece wakes when something touching it moves faster than this.
    btScalar wakeLinearSpeed = btScalar(0.1);
    btScalar wakeAngularSpeed = btScalar(0.2);
};

// How far a shape's bounding box reaches past the shape. Bullet's compound collision drops a
// child pair (and its manifold) as soon as the two child boxes stop overlapping, and a piece
// resting exactly flush (gap 0.0000) loses its contact for a step, falls 1/60 s and is pushed
// back: it never sleeps. With boxes a contact-breaking distance larger, a resting contact is
// kept and only contacts already out of range are dropped.
constexpr btScalar kShapeAabbPad = btScalar(0.02);

// Bullet convex shapes whose bounding boxes are padded by kShapeAabbPad; the collision
// geometry is unchanged.
class PaddedBoxShape : public btBoxShape {
public:
    using btBoxShape::btBoxShape;
    void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override;
};
class PaddedSphereShape : public btSphereShape {
public:
    using btSphereShape::btSphereShape;
    void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override;
};
class PaddedHullShape : public btConvexHullShape {
public:
    using btConvexHullShape::btConvexHullShape;
    void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override;
};

// Sets gravity, solver info and the (process-wide) deactivation time.
void ApplyWorldTuning(btDiscreteDynamicsWorld& world, const PhysicsTuning& tuning);

// Sets damping, friction, restitution, sleeping thresholds, CCD and the plane lock. Call after
// the body has its collision shape (CCD is sized from it). `round`: the body rolls (made only
// of shapes round about the axis it turns about) and gets roundRollingFriction.
void ApplyBodyTuning(btRigidBody& body, const PhysicsTuning& tuning, bool round = false);

// Per-body rest on top of Bullet's island sleeping. A resting body is made static (mass 0,
// ISLAND_SLEEPING) so it no longer joins its neighbours' island; it gets its mass back and is
// activated as soon as a touching body moves faster than the wake speeds. Bodies rest bottom
// up only (support must be static or resting), so nothing freezes in mid-air, and only where
// their contacts hold them (with lockToPlane: the centre of mass over the span of the touching
// points), so nothing freezes while it starts to tip.
// Call Update() after every stepSimulation; Track() dynamic bodies after adding them to the
// world and Untrack() before removing them.
class RestKeeper {
public:
    explicit RestKeeper(const PhysicsTuning& tuning) : tuning_(tuning) {}

    void Track(btRigidBody& body);
    // Restores the body's mass if it is resting, and forgets it.
    void Untrack(btRigidBody& body);
    void Update(btDiscreteDynamicsWorld& world, btScalar dt);

    bool IsResting(const btRigidBody& body) const;
    // The body's own mass (also while resting, when Bullet sees it as static).
    btScalar MassOf(const btRigidBody& body) const;

private:
    struct State {
        btScalar mass = 0;
        btVector3 inertia{0, 0, 0};
        btScalar slowFor = 0;
        bool resting = false;
        // This step's touching points along x (plane-locked bodies), and the most any of
        // their contacts' rolling friction can hold the centre of mass off them.
        btScalar supportLo = 0, supportHi = 0, rollingHold = 0;
        bool calm = false;         // under Bullet's sleeping thresholds this step
        bool touching = false;     // this step, calm and touching something
        bool held = false;         // this step's Held, for those
        uint64_t touchedStep = 0;  // while resting: the last update it touched something
    };
    // The body's centre of mass is over its touching points (within what rolling friction
    // holds): it may rest there. Otherwise it is about to tip, however slow it is now.
    bool Held(const btRigidBody& body, const State& state) const;

    void Rest(btRigidBody& body, State& state);
    void Wake(btRigidBody& body, State& state);
    State* Find(const btCollisionObject* object);

    // A touching point of a body slow for the rest time: where it is pushed (plane-locked
    // bodies: x, y), the push's direction and the contact's friction.
    struct Touch {
        const btRigidBody* body;
        btScalar x, y, nx, ny, friction;
    };

    PhysicsTuning tuning_;
    std::unordered_map<const btCollisionObject*, State> bodies_;
    std::vector<Touch> touches_;  // this step's
    uint64_t step_ = 0;           // updates so far
};

}  // namespace host
