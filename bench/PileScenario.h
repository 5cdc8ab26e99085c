#pragma once

// A pile of mixed household pieces dropped one by one onto a static platform, on a raw Bullet
// world set up with host::PhysicsTuning. Header-only so both the tuning test
// (tests/host/PhysicsTuningTest.cpp, which includes it as "../../bench/PileScenario.h") and
// benchmarks in bench/ (which include "PileScenario.h") build the same pile from a seed.

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "host/physics/PhysicsTuning.h"

namespace pile {

// Deterministic on every platform: std::uniform_real_distribution is not, so floats are made
// from the top 24 bits of the generator by hand.
class Rng {
public:
    explicit Rng(uint32_t seed) : engine_(seed) {}

    float Unit() { return static_cast<float>(engine_() >> 8) * (1.0f / 16777216.0f); }
    float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }
    int Index(int count) { return static_cast<int>(engine_() % static_cast<uint32_t>(count)); }

private:
    std::mt19937 engine_;
};

enum class PieceKind : int {
    Box,
    Sphere,
    LyingCylinder,    // axis along z: rolls in the plane like a can on its side
    UprightCylinder,  // axis along y: rectangular profile with rounded edges out of plane
    BoxWithHandle,    // box with a cylinder handle on top
    LShape,           // two boxes in an L
    Count
};

struct ScenarioOptions {
    uint32_t seed = 1;
    int pieceCount = 200;
    // Least steps between drops (30 = 0.5 s at 60 Hz). A piece is also never dropped before the
    // previous one has landed, so two pieces are never in the air together and a new piece
    // cannot appear inside one still falling.
    int dropIntervalSteps = 30;
    float dropHeightAbovePile = 3.0f;
    float dropXSpread = 1.0f;
    float platformHalfWidth = 4.0f;
    float platformThickness = 1.0f;  // top face at y = 0
    float platformHalfDepth = 2.0f;
    // Pieces that fell off the platform are removed, as in play: as soon as one is wholly
    // beside the platform and below its top, or (whatever happened) below this height.
    float killY = -3.0f;
    // Below-the-top tolerance for the tunnelling check: about one step of travel at impact
    // speed (~8 units/s), the most a discrete contact can overlap before it is resolved.
    float tunnelMargin = 0.15f;
    host::PhysicsTuning tuning{};
    // Per-body rest (host::RestKeeper); off = Bullet's island sleeping only.
    bool useRestKeeper = true;
};

constexpr btScalar kStepSeconds = btScalar(1.0 / 60.0);

class PileScenario {
public:
    explicit PileScenario(const ScenarioOptions& options)
        : options_(options),
          rng_(options.seed),
          config_(std::make_unique<btDefaultCollisionConfiguration>()),
          dispatcher_(std::make_unique<btCollisionDispatcher>(config_.get())),
          broadphase_(std::make_unique<btDbvtBroadphase>()),
          solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
          world_(std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(),
                                                           solver_.get(), config_.get())),
          rest_(options.tuning) {
        host::ApplyWorldTuning(*world_, options_.tuning);
        MakePlatform();
    }

    ~PileScenario() {
        for (Piece& piece : pieces_) {
            if (piece.body) {
                world_->removeRigidBody(piece.body.get());
            }
        }
        if (platform_) {
            world_->removeRigidBody(platform_.get());
        }
    }

    PileScenario(const PileScenario&) = delete;
    PileScenario& operator=(const PileScenario&) = delete;

    // One fixed 1/60 s step, dropping the next piece when it is due.
    void Step() {
        if (dropped_ < options_.pieceCount && step_ >= nextDropStep_ && PreviousLanded()) {
            DropPiece();
            nextDropStep_ = step_ + options_.dropIntervalSteps;
        }
        world_->stepSimulation(kStepSeconds, 0, kStepSeconds);
        if (options_.useRestKeeper) {
            rest_.Update(*world_, kStepSeconds);
        }
        ++step_;
        MarkLandings();
        RemoveFallen();
        CheckTunnelling();
        for (Piece& piece : pieces_) {
            if (piece.body && piece.body->getActivationState() != ISLAND_SLEEPING) {
                piece.lastAwakeSpeed = piece.body->getLinearVelocity().length();
                piece.lastAwakeAngularSpeed = piece.body->getAngularVelocity().length();
            }
        }
    }

    bool AllDropped() const { return dropped_ == options_.pieceCount; }
    bool AllLanded() const {
        return AllDropped() && std::all_of(pieces_.begin(), pieces_.end(),
                                           [](const Piece& p) { return p.landStep >= 0; });
    }
    int StepIndex() const { return step_; }
    // Step at which the last piece to land did so (or was removed); -1 until all have.
    int LastLandingStep() const {
        if (!AllLanded()) {
            return -1;
        }
        int last = -1;
        for (const Piece& p : pieces_) {
            last = std::max(last, p.landStep);
        }
        return last;
    }

    int LiveBodyCount() const {
        return static_cast<int>(std::count_if(pieces_.begin(), pieces_.end(),
                                              [](const Piece& p) { return p.body != nullptr; }));
    }
    int RemovedCount() const { return dropped_ - LiveBodyCount(); }

    bool AllAsleep() const {
        return std::all_of(pieces_.begin(), pieces_.end(), [](const Piece& p) {
            return !p.body || p.body->getActivationState() == ISLAND_SLEEPING;
        });
    }
    // Largest linear / angular speed any body had on its last awake step.
    float MaxSpeedAtSleep() const {
        float worst = 0;
        for (const Piece& p : pieces_) {
            if (p.body) {
                worst = std::max(worst, p.lastAwakeSpeed);
            }
        }
        return worst;
    }
    float MaxAngularSpeedAtSleep() const {
        float worst = 0;
        for (const Piece& p : pieces_) {
            if (p.body) {
                worst = std::max(worst, p.lastAwakeAngularSpeed);
            }
        }
        return worst;
    }
    float MaxCurrentSpeed() const {
        float worst = 0;
        for (const Piece& p : pieces_) {
            if (p.body) {
                worst = std::max(worst, float(p.body->getLinearVelocity().length()));
            }
        }
        return worst;
    }

    std::vector<btVector3> Positions() const {
        std::vector<btVector3> out;
        for (const Piece& p : pieces_) {
            out.push_back(p.body ? p.body->getWorldTransform().getOrigin() : btVector3(0, 0, 0));
        }
        return out;
    }
    // Largest distance any body still in the world moved since `before` (from Positions()).
    float MaxDisplacementSince(const std::vector<btVector3>& before) const {
        float worst = 0;
        for (size_t i = 0; i < pieces_.size() && i < before.size(); ++i) {
            if (pieces_[i].body) {
                const btVector3 now = pieces_[i].body->getWorldTransform().getOrigin();
                worst = std::max(worst, float((now - before[i]).length()));
            }
        }
        return worst;
    }

    // Deepest contact penetration seen so far (positive = overlap depth).
    float MaxPenetration() const { return maxPenetration_; }
    // Number of steps at which some body lay below the platform top inside its x-range.
    int TunnelEvents() const { return tunnelEvents_; }
    // Highest point of the pieces resting over the platform.
    float PileTop() const {
        float top = 0;
        for (const Piece& p : pieces_) {
            if (!p.body || p.landStep < 0) {
                continue;
            }
            btVector3 lo;
            btVector3 hi;
            p.body->getAabb(lo, hi);
            if (hi.x() > -options_.platformHalfWidth && lo.x() < options_.platformHalfWidth &&
                lo.y() > -options_.platformThickness) {
                top = std::max(top, float(hi.y()));
            }
        }
        return top;
    }

    btDiscreteDynamicsWorld& World() { return *world_; }
    const ScenarioOptions& Options() const { return options_; }

private:
    struct Piece {
        std::unique_ptr<btDefaultMotionState> motion;
        std::unique_ptr<btRigidBody> body;
        int landStep = -1;
        float lastAwakeSpeed = 0;
        float lastAwakeAngularSpeed = 0;
    };

    btCollisionShape* Own(std::unique_ptr<btCollisionShape> shape) {
        shapes_.push_back(std::move(shape));
        return shapes_.back().get();
    }

    void MakePlatform() {
        const float h = options_.platformThickness * 0.5f;
        btCollisionShape* shape = Own(std::make_unique<btBoxShape>(
            btVector3(options_.platformHalfWidth, h, options_.platformHalfDepth)));
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape);
        info.m_startWorldTransform.setOrigin(btVector3(0, -h, 0));
        platform_ = std::make_unique<btRigidBody>(info);
        host::ApplyBodyTuning(*platform_, options_.tuning);
        platform_->setRollingFriction(options_.tuning.staticRollingFriction);
        world_->addRigidBody(platform_.get());
    }

    // A piece's shape, mass and local inertia. Compounds are built with their centre of mass
    // at the body origin so they tip over like the real object would.
    struct Made {
        btCollisionShape* shape;
        btScalar mass;
        btVector3 inertia;
    };

    Made MakeShape(PieceKind kind) {
        const float density = 1.0f;
        switch (kind) {
            case PieceKind::Box: {
                const btVector3 half(rng_.Range(0.15f, 0.6f), rng_.Range(0.15f, 0.6f),
                                     rng_.Range(0.15f, 0.5f));
                return Simple(std::make_unique<btBoxShape>(half));
            }
            case PieceKind::Sphere:
                return Simple(std::make_unique<btSphereShape>(rng_.Range(0.15f, 0.45f)));
            case PieceKind::LyingCylinder: {
                const float r = rng_.Range(0.15f, 0.45f);
                return Simple(
                    std::make_unique<btCylinderShapeZ>(btVector3(r, r, rng_.Range(0.15f, 0.5f))));
            }
            case PieceKind::UprightCylinder: {
                const float r = rng_.Range(0.15f, 0.45f);
                return Simple(
                    std::make_unique<btCylinderShape>(btVector3(r, rng_.Range(0.15f, 0.6f), r)));
            }
            case PieceKind::BoxWithHandle: {
                const btVector3 box(rng_.Range(0.3f, 0.55f), rng_.Range(0.2f, 0.4f),
                                    rng_.Range(0.2f, 0.4f));
                const float hr = rng_.Range(0.05f, 0.08f);
                const float hl = box.x() * 0.6f;
                // Handle lies along x on top of the box.
                std::vector<Child> children;
                children.push_back({std::make_unique<btBoxShape>(box), btVector3(0, 0, 0)});
                children.push_back({std::make_unique<btCylinderShapeX>(btVector3(hl, hr, hr)),
                                    btVector3(0, box.y() + hr, 0)});
                return Compound(std::move(children), density);
            }
            case PieceKind::LShape: {
                const float t = rng_.Range(0.12f, 0.2f);  // half thickness of both arms
                const float a = rng_.Range(0.3f, 0.6f);   // half length of the horizontal arm
                const float b = rng_.Range(0.25f, 0.5f);  // half length of the vertical arm
                const float d = rng_.Range(0.15f, 0.4f);  // half depth
                std::vector<Child> children;
                children.push_back(
                    {std::make_unique<btBoxShape>(btVector3(a, t, d)), btVector3(0, 0, 0)});
                children.push_back({std::make_unique<btBoxShape>(btVector3(t, b, d)),
                                    btVector3(-a + t, t + b, 0)});
                return Compound(std::move(children), density);
            }
            case PieceKind::Count:
                break;
        }
        return Simple(std::make_unique<btSphereShape>(0.3f));
    }

    struct Child {
        std::unique_ptr<btConvexShape> shape;
        btVector3 offset;
    };

    static btScalar Volume(const btCollisionShape& shape) {
        btVector3 lo;
        btVector3 hi;
        shape.getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 e = hi - lo;
        btScalar v = e.x() * e.y() * e.z();
        if (shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
            v *= btScalar(SIMD_PI / 6.0);
        } else if (shape.getShapeType() == CYLINDER_SHAPE_PROXYTYPE) {
            v *= btScalar(SIMD_PI / 4.0);
        }
        return v;
    }

    // Mass from volume, clamped to the 0.5-3 range the game uses.
    static btScalar MassFor(btScalar volume) {
        return std::clamp(volume * btScalar(3.0), btScalar(0.5), btScalar(3.0));
    }

    Made Simple(std::unique_ptr<btCollisionShape> shape) {
        const btScalar mass = MassFor(Volume(*shape));
        btVector3 inertia(0, 0, 0);
        shape->calculateLocalInertia(mass, inertia);
        return {Own(std::move(shape)), mass, inertia};
    }

    Made Compound(std::vector<Child> children, float /*density*/) {
        btScalar totalVolume = 0;
        btVector3 centre(0, 0, 0);
        for (const Child& c : children) {
            const btScalar v = Volume(*c.shape);
            totalVolume += v;
            centre += c.offset * v;
        }
        centre /= totalVolume;
        const btScalar mass = MassFor(totalVolume);

        auto compound = std::make_unique<btCompoundShape>();
        btVector3 inertia(0, 0, 0);
        for (Child& c : children) {
            const btScalar childMass = mass * Volume(*c.shape) / totalVolume;
            btVector3 childInertia(0, 0, 0);
            c.shape->calculateLocalInertia(childMass, childInertia);
            const btVector3 d = c.offset - centre;
            // Parallel-axis term on the diagonal; only the z component matters in the plane.
            inertia += childInertia + childMass * btVector3(d.y() * d.y() + d.z() * d.z(),
                                                            d.x() * d.x() + d.z() * d.z(),
                                                            d.x() * d.x() + d.y() * d.y());
            btTransform local = btTransform::getIdentity();
            local.setOrigin(d);
            compound->addChildShape(local, Own(std::move(c.shape)));
        }
        return {Own(std::move(compound)), mass, inertia};
    }

    void DropPiece() {
        const auto kind = static_cast<PieceKind>(rng_.Index(static_cast<int>(PieceKind::Count)));
        const Made made = MakeShape(kind);
        const float x = rng_.Range(-options_.dropXSpread, options_.dropXSpread);
        const float angle = rng_.Range(0.0f, float(SIMD_2_PI));
        btVector3 lo;
        btVector3 hi;
        made.shape->getAabb(btTransform::getIdentity(), lo, hi);
        const float radius = float((hi - lo).length() * 0.5);
        const float y = PileTop() + options_.dropHeightAbovePile + radius;

        btTransform start(btQuaternion(btVector3(0, 0, 1), angle), btVector3(x, y, 0));
        Piece piece;
        piece.motion = std::make_unique<btDefaultMotionState>(start);
        btRigidBody::btRigidBodyConstructionInfo info(made.mass, piece.motion.get(), made.shape,
                                                      made.inertia);
        piece.body = std::make_unique<btRigidBody>(info);
        host::ApplyBodyTuning(*piece.body, options_.tuning,
                              kind == PieceKind::Sphere || kind == PieceKind::LyingCylinder);
        piece.body->setUserIndex(static_cast<int>(pieces_.size()));
        world_->addRigidBody(piece.body.get());
        rest_.Track(*piece.body);
        pieces_.push_back(std::move(piece));
        ++dropped_;
    }

    bool PreviousLanded() const { return pieces_.empty() || pieces_.back().landStep >= 0; }

    void MarkLandings() {
        btDispatcher* dispatcher = world_->getDispatcher();
        const int manifolds = dispatcher->getNumManifolds();
        for (int m = 0; m < manifolds; ++m) {
            const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
            bool touching = false;
            for (int c = 0; c < manifold->getNumContacts(); ++c) {
                const btScalar distance = manifold->getContactPoint(c).getDistance();
                maxPenetration_ = std::max(maxPenetration_, float(-distance));
                touching = touching || distance < btScalar(0.01);
            }
            if (!touching) {
                continue;
            }
            for (const btCollisionObject* o : {manifold->getBody0(), manifold->getBody1()}) {
                const int index = o->getUserIndex();
                if (index >= 0 && index < static_cast<int>(pieces_.size()) &&
                    pieces_[index].landStep < 0) {
                    pieces_[index].landStep = step_;
                }
            }
        }
    }

    // Wholly beside the platform and below its top: nothing can hold it up any more.
    bool HasLeftPlatform(const btRigidBody& body) const {
        btVector3 lo;
        btVector3 hi;
        body.getAabb(lo, hi);
        const bool beside =
            lo.x() > options_.platformHalfWidth || hi.x() < -options_.platformHalfWidth;
        return hi.y() < options_.killY || (beside && hi.y() < 0);
    }

    void RemoveFallen() {
        for (Piece& p : pieces_) {
            if (p.body && HasLeftPlatform(*p.body)) {
                rest_.Untrack(*p.body);
                world_->removeRigidBody(p.body.get());
                p.body.reset();
                p.motion.reset();
                if (p.landStep < 0) {
                    p.landStep = step_;
                }
            }
        }
    }

    // Exact lowest point of a convex shape or compound (including the collision margin): the
    // AABB of a rotated cylinder or compound is too loose to tell resting from sinking.
    static btScalar LowestY(const btCollisionShape& shape, const btTransform& transform) {
        if (shape.isCompound()) {
            const auto& compound = static_cast<const btCompoundShape&>(shape);
            btScalar lowest = BT_LARGE_FLOAT;
            for (int i = 0; i < compound.getNumChildShapes(); ++i) {
                lowest = std::min(lowest, LowestY(*compound.getChildShape(i),
                                                  transform * compound.getChildTransform(i)));
            }
            return lowest;
        }
        const auto& convex = static_cast<const btConvexShape&>(shape);
        const btVector3 down = transform.getBasis().transpose() * btVector3(0, -1, 0);
        return (transform * convex.localGetSupportingVertex(down)).y();
    }

    void CheckTunnelling() {
        for (const Piece& p : pieces_) {
            if (!p.body) {
                continue;
            }
            btVector3 lo;
            btVector3 hi;
            p.body->getAabb(lo, hi);
            // Only bodies wholly over the platform: one hanging off an edge may dip below.
            if (lo.x() > -options_.platformHalfWidth && hi.x() < options_.platformHalfWidth &&
                LowestY(*p.body->getCollisionShape(), p.body->getWorldTransform()) <
                    -(options_.tunnelMargin + btScalar(CONVEX_DISTANCE_MARGIN))) {
                ++tunnelEvents_;
                return;
            }
        }
    }

    ScenarioOptions options_;
    Rng rng_;
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    host::RestKeeper rest_;
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::unique_ptr<btRigidBody> platform_;
    std::vector<Piece> pieces_;
    int step_ = 0;
    int nextDropStep_ = 0;
    int dropped_ = 0;
    float maxPenetration_ = 0;
    int tunnelEvents_ = 0;
};

}  // namespace pile
