#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <glm/vec3.hpp>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/physics/Collision.h"
#include "host/physics/PhysicsTuning.h"
#include "host/scene/Layers.h"
#include "host/scene/Ref.h"
#include "host/scene/Scene.h"

namespace host {

class Collider;
class Rigidbody;
class SceneObject;
class PhysicsWorld;

// One Bullet body: the solid colliders of a rigid body (or the static colliders of one
// object) as a compound, plus one contact-free volume per trigger collider.
class PhysicsBody {
public:
    struct Tag {
        PhysicsBody* body;
        Collider* trigger;  // null for the solid compound
    };

    PhysicsBody(PhysicsWorld& world, SceneObject& owner, Rigidbody* rigidbody)
        : world(world), owner(&owner), rigidbody(rigidbody) {}
    ~PhysicsBody();
    PhysicsBody(const PhysicsBody&) = delete;
    PhysicsBody& operator=(const PhysicsBody&) = delete;

    Collider* ChildCollider(int index) const {
        return index >= 0 && static_cast<size_t>(index) < solids.size()
                   ? solids[static_cast<size_t>(index)]
                   : nullptr;
    }
    bool IsDynamic() const;
    btTransform Frame() const;  // world pose of the centre of mass

    PhysicsWorld& world;
    SceneObject* owner;
    Rigidbody* rigidbody;  // null for a static body
    bool dirty = true;
    glm::vec3 builtScale{1.0f};

    std::vector<Collider*> solids;  // compound child index -> collider
    std::vector<uint64_t> serials;  // compound child index -> collider serial
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btMotionState> motion;
    std::unique_ptr<btRigidBody> body;  // null while it has no solid collider
    Tag tag{this, nullptr};

    struct Trigger {
        Collider* collider;
        std::unique_ptr<btCollisionShape> shape;
        std::unique_ptr<btMotionState> motion;
        std::unique_ptr<btRigidBody> body;
        std::unique_ptr<Tag> tag;
    };
    std::vector<Trigger> triggers;
};

// The scene's rigid-body physics on Bullet: steps the world at the scene's fixed step, keeps
// bodies and transforms in step both ways, and turns Bullet's contact manifolds into
// begin / continue / end reports per collider pair and trigger-enter reports.
class PhysicsWorld : public FixedStepper, public TransformObserver {
public:
    explicit PhysicsWorld(Scene& scene, const PhysicsTuning& tuning = {});
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void Step(float dt) override;
    void OnTransformChanged(SceneObject& object) override;

    // Every enabled collider on the mask's layers that overlaps the sphere, in a stable order.
    std::vector<Collider*> OverlapSphere(const glm::vec3& center, float radius,
                                         uint32_t layerMask = Layers::kAll);
    void SetLayerCollision(int a, int b, bool collide);

    btDiscreteDynamicsWorld& Bullet() { return *_world; }
    const PhysicsTuning& Tuning() const { return _tuning; }
    size_t BodyCount() const { return _bodies.size(); }
    // Contacts after the last step (collider pairs), for tests and tools.
    size_t ContactPairCount() const { return _pairs.size(); }
    bool IsResting(const btRigidBody& body) const { return _rest.IsResting(body); }
    // Every collider and body owner the world refers to (bodies, contacts), for checks that
    // nothing of a destroyed object is kept. Addresses only.
    struct References {
        std::vector<const Collider*> colliders;
        std::vector<const SceneObject*> owners;
    };
    References ReferencesForChecks() const;

    // Called by the physics components.
    void AddRigidbody(Rigidbody& rigidbody);
    void RemoveRigidbody(Rigidbody& rigidbody);
    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider);
    void MarkDirty(PhysicsBody& body) { body.dirty = true; }
    void WakeBody(PhysicsBody& body);
    void PhysicsChanged(Rigidbody& rigidbody);

private:
    struct PairKey {
        uint64_t a, b;  // collider serials, a < b
        friend bool operator<(const PairKey& x, const PairKey& y) {
            return x.a != y.a ? x.a < y.a : x.b < y.b;
        }
        friend bool operator==(const PairKey& x, const PairKey& y) {
            return x.a == y.a && x.b == y.b;
        }
    };
    // Points live in the step's flat point arrays ([begin, end) of pointsOnA / pointsOnB), so
    // a step allocates nothing per pair once the arrays have grown.
    struct Pair {
        PairKey key;
        Collider* a;
        Collider* b;
        glm::vec3 impulseOnA{0.0f};
        uint32_t begin = 0, end = 0;
    };
    struct Points {
        std::vector<ContactPoint> onA;  // as seen from a
        std::vector<ContactPoint> onB;  // as seen from b
        void Clear() {
            onA.clear();
            onB.clear();
        }
    };
    enum class Report { Begin, Stay, End };

    void Rebuild(PhysicsBody& body);
    void RebuildDirty();
    void ClearBullet(PhysicsBody& body);
    std::vector<Collider*> GatherColliders(const PhysicsBody& body) const;
    PhysicsBody* HomeOf(Collider& collider);
    void EndContactsOf(Collider& collider);
    void SyncFromBullet();
    bool StillClose(const Collider& a, const Collider& b) const;
    void CollectContacts(
        std::set<std::pair<uint64_t, uint64_t>>& triggers,
        std::map<std::pair<uint64_t, uint64_t>, std::pair<Collider*, Collider*>>& triggerColliders);
    // The pair with this key in a sorted pair list, or null.
    static const Pair* FindPair(const std::vector<Pair>& pairs, const PairKey& key);
    void Deliver(Report kind, const Pair& pair, const Points& points, bool toA, bool toB);
    void Dispatch(SceneObject& owner, Report kind, const Collision& collision);
    int BodyGroup(const std::vector<Collider*>& colliders) const;
    int BodyMask(int group) const;

    Scene& _scene;
    PhysicsTuning _tuning;
    std::unique_ptr<btDefaultCollisionConfiguration> _config;
    std::unique_ptr<btCollisionDispatcher> _dispatcher;
    std::unique_ptr<btBroadphaseInterface> _broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> _solver;
    std::unique_ptr<btDiscreteDynamicsWorld> _world;
    RestKeeper _rest;

    // Dynamic and kinematic bodies by their rigid body, static ones by their object.
    std::unordered_map<const Rigidbody*, std::unique_ptr<PhysicsBody>> _dynamic;
    std::unordered_map<const SceneObject*, std::unique_ptr<PhysicsBody>> _static;
    std::vector<PhysicsBody*> _bodies;  // all of them, in creation order

    // Contacts after the last step, sorted by key, and the step before's while reporting.
    std::vector<Pair> _pairs, _oldPairs;
    Points _points, _oldPoints;
    // Consecutive touching points of one collider pair as gathered from the manifolds
    // ([begin, end) of the step's point arrays), sorted into pairs afterwards: a step sorts
    // runs (about one per manifold), not points, and reads each manifold once.
    struct Run {
        PairKey key;
        Collider* first;
        Collider* second;
        uint32_t order;  // gathering order, so a pair's points stay in manifold order
        uint32_t begin, end;
    };
    std::vector<Run> _runs;
    std::vector<glm::vec3> _impulses;  // per gathered point, on the pair's first collider
    struct PendingReport {
        Report kind;
        Pair pair;
        bool old;  // points in _oldPoints
    };
    std::vector<PendingReport> _reports;
    // One Collision per nesting level of reports (a handler may end contacts and so report
    // again), reused so its contact list keeps its capacity.
    std::vector<std::unique_ptr<Collision>> _collisions;
    size_t _reportDepth = 0;
    std::set<std::pair<uint64_t, uint64_t>> _triggerPairs;  // (trigger serial, other serial)
    uint32_t _layerRows[32];
    bool _syncing = false;
    // Counts EndContactsOf calls, so delivery knows whether a handler changed the pair list.
    uint64_t _contactsEnded = 0;
};

}  // namespace host
