#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <unordered_map>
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

    PhysicsBody(PhysicsWorld& world, SceneObject& owner, Rigidbody* rigidbody, uint64_t order)
        : world(world), owner(&owner), rigidbody(rigidbody), order(order) {}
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
    uint64_t order;        // creation order: dirty bodies are rebuilt in it
    bool dirty = false;    // queued for a rebuild before the next step (PhysicsWorld::MarkDirty)
    glm::vec3 builtScale{1.0f};
    glm::vec3 centerOfMass{0.0f};  // from the body's origin, at builtScale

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
//
// Contacts are kept from step to step in one table sorted by collider pair. A pair whose two
// bodies did not move in the step (asleep, resting or static) keeps its points and reports
// without its manifold being read again, so a resting pile costs little beyond Bullet's own
// work.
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

    // The first solid collider on the mask's layers that the segment from `from` to `to`
    // meets, as the world stood after the last step. Only reads: it rebuilds no body and
    // moves no bounds, so asking it (every frame, for a display) never changes a step.
    // Triggers and colliders not yet in the world are not met.
    struct RayHit {
        glm::vec3 point{0.0f};
        glm::vec3 normal{0.0f};
        Collider* collider = nullptr;
    };
    std::optional<RayHit> RayCast(const glm::vec3& from, const glm::vec3& to,
                                  uint32_t layerMask = Layers::kAll) const;

    // Distance between the real shapes of two solid colliders as they stand now (closest
    // points, negative while they overlap); kNoDistance when either is not in the world.
    static constexpr float kNoDistance = 1e30f;
    float ShapeDistance(const Collider& a, const Collider& b) const;

    btDiscreteDynamicsWorld& Bullet() { return *_world; }
    const PhysicsTuning& Tuning() const { return _tuning; }
    size_t BodyCount() const { return _bodies.size(); }
    // Contacts after the last step (collider pairs), for tests and tools.
    size_t ContactPairCount() const { return _order.size() - _deadPairs; }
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
    void MarkDirty(PhysicsBody& body);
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
    // One touching collider pair and both sides' reports as they stand after the last step.
    struct Pair {
        PairKey key;
        Collision onA;  // as seen by the lower serial's collider
        Collision onB;
        SceneObject* owners[2] = {nullptr, nullptr};  // whose components hear a and b
        // Their contact handlers as of the scene's handler version `handlersVersion` (at most
        // two each; kManyHandlers: ask the owner).
        Component* handlers[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};
        uint8_t handlerCount[2] = {0, 0};
        uint32_t handlersVersion = 0;
        // The index in the dispatcher's list of the manifold it was last read from (< 0 when
        // read from several, or kept without one).
        int32_t slot = -1;
        uint32_t born = 0;  // step it began
        bool kept = false;  // went on without points: its shapes were within the keep distance
        bool dead = false;  // ended since the last step; leaves the table at the next
        Collider* A() const { return onA.collider; }
        Collider* B() const { return onB.collider; }
    };
    // What a slot (an index in the dispatcher's manifold list) held when it was last read, so
    // a pair of still bodies is found again without reading the manifold's points.
    struct Slot {
        const btPersistentManifold* manifold = nullptr;
        const btCollisionObject* objects[2] = {nullptr, nullptr};
        uint32_t pair = kNoPair;  // the place of the pair it gave, if one
        bool ongoing = false;     // read as an ongoing contact (a begin leaves points out)
    };
    // Touching points of one collider pair found in this step's changed manifolds, in the
    // step's flat point arrays ([begin, end)).
    struct Run {
        PairKey key;
        Collider* first;
        Collider* second;
        const btPersistentManifold* manifold;
        int32_t slot;
        uint32_t order;  // gathering order, so a pair's points stay in manifold order
        uint32_t begin, end;
    };
    struct TriggerContact {
        uint64_t trigger, other;  // serials
        Collider* triggerCollider;
        Collider* otherCollider;
        friend bool operator<(const TriggerContact& x, const TriggerContact& y) {
            return x.trigger != y.trigger ? x.trigger < y.trigger : x.other < y.other;
        }
        friend bool operator==(const TriggerContact& x, const TriggerContact& y) {
            return x.trigger == y.trigger && x.other == y.other;
        }
    };
    enum class Report { Begin, Stay, End };
    static constexpr uint8_t kManyHandlers = 0xFF;
    static constexpr uint32_t kNoPair = UINT32_MAX;

    void Rebuild(PhysicsBody& body);
    void RebuildDirty();
    void ClearBullet(PhysicsBody& body);
    void Forget(PhysicsBody& body);  // out of the body lists; the caller frees it
    void ForgetStaticIfEmpty(PhysicsBody& body);
    std::vector<Collider*> GatherColliders(const PhysicsBody& body) const;
    PhysicsBody* HomeOf(Collider& collider);
    void EndContactsOf(Collider& collider);
    // The collider's pairs report to its new body's owner.
    void Rehome(const Collider& collider);
    void SyncFromBullet();
    bool StillClose(const Collider& a, const Collider& b) const;
    // The collider's body was not awake after the last step nor after this one.
    bool Still(const Collider& c) const;
    // A step's contacts: read the manifolds that changed, match them to the table's pairs,
    // then keep or end the pairs not found and merge in the new ones.
    void CollectContacts();
    void GatherManifold(btPersistentManifold& m, int32_t slot);
    void MatchRuns();
    void SettlePairs();
    // A pair's first run of the step, and a further run of it from another manifold.
    void Fill(uint32_t place, const Run& run);
    void Add(uint32_t place, const Run& run);
    void Append(Pair& pair, const Run& run);
    uint32_t NewPlace();
    // A gone pair: the slot it was read from leads to it no more, its contact lists are kept
    // for new pairs, its place is free.
    void Unslot(const Pair& pair, uint32_t place);
    void Free(uint32_t place);
    void CompactPairs();
    void DeliverTriggers();
    // The place of the live pair with this key, or kNoPair; at a slot, first the pair it gave.
    uint32_t FindPair(const PairKey& key) const;
    uint32_t PairAtSlot(int32_t slot, const PairKey& key) const;
    bool TriggerTouching(uint64_t trigger, uint64_t other) const;
    // To the sides asked for; `live`: a pair of the table (its owners are active, its handlers
    // cached), else one ending (the owners are asked).
    void DeliverPair(Report kind, Pair& pair, bool toA, bool toB, bool live);
    void CacheHandlers(Pair& pair);
    void Dispatch(SceneObject& owner, Report kind, const Collision& collision);
    static void Call(Component& c, Report kind, const Collision& collision);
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
    std::vector<PhysicsBody*> _dirty;   // to rebuild before the next step
    uint64_t _bodyOrder = 0;
    // Collider serials of this world, in the order colliders first joined it: they order the
    // contact reports.
    uint64_t _nextSerial = 0;
    // Steps taken; a body's Bullet object carries (user index 2) the last step after which it
    // was awake, so a pair of bodies still through a whole step is known without its manifold.
    uint32_t _step = 1;

    // Contacts after the last step. A pair keeps its place in the pool from its begin to its
    // end; the order lists the places (and their keys) in key order. Pairs ended between
    // steps stay, marked dead, until the next step.
    std::vector<Pair> _pool;
    std::vector<uint32_t> _freePlaces;
    std::vector<uint32_t> _order, _nextOrder;
    std::vector<PairKey> _keys, _nextKeys;
    std::vector<uint32_t> _seen;  // per place: the step its pair was last found touching
    size_t _deadPairs = 0;
    uint32_t _pairsFound = 0;  // pairs of the order found touching this step
    std::vector<Slot> _slots;  // per manifold index, as last read
    // This step's reading of the changed manifolds.
    std::vector<ContactPoint> _onA, _onB;  // as seen from the run's first / second collider
    std::vector<glm::vec3> _impulses;      // per point, on the run's first collider
    std::vector<Run> _runs, _bornRuns;
    std::vector<uint32_t> _born, _ended;  // places of this step's new and ended pairs
    std::vector<std::vector<ContactPoint>> _spareLists;  // contact lists of ended pairs, reused
    // Trigger contacts after the last step (sorted), this step's while reading, and the new ones.
    std::vector<TriggerContact> _triggerPairs, _triggers, _entered;
    uint32_t _layerRows[32];
    bool _syncing = false;
};

}  // namespace host
