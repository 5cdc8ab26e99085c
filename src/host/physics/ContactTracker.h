#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <vector>

#include "host/physics/Collision.h"

namespace host {

class Collider;
class Component;
class PhysicsWorld;
class Scene;
class SceneObject;

// A world's contacts from step to step: turns Bullet's contact manifolds into begin /
// continue / end reports per collider pair and trigger-enter reports, and delivers them.
//
// Contacts are kept in one table sorted by collider pair. A pair whose two bodies did not move
// in the step (asleep, resting or static) keeps its points and reports without its manifold
// being read again, so a resting pile costs little beyond Bullet's own work.
class ContactTracker {
public:
    // `step`: the world's step counter (see PhysicsBody::StillThrough).
    ContactTracker(PhysicsWorld& world, Scene& scene, const uint32_t& step)
        : _world(world), _scene(scene), _step(step) {}
    ContactTracker(const ContactTracker&) = delete;
    ContactTracker& operator=(const ContactTracker&) = delete;

    // Before the step: pairs ended since the last step leave the table.
    void Compact() {
        if (_deadPairs) {
            CompactPairs();
        }
    }
    // After the step: read the manifolds that changed, match them to the table's pairs, keep
    // or end the pairs not found and merge in the new ones; the same for triggers.
    void Collect(btCollisionDispatcher& dispatcher);
    // The step's reports: the contacts that ended, then every touching pair in key order
    // (begins and stays alike), each to the lower serial's side first; then trigger enters.
    void Deliver();

    // The collider's contacts end now (it leaves the world or its body).
    void EndContactsOf(Collider& collider);
    // The collider's pairs report to its new body's owner.
    void Rehome(const Collider& collider);

    size_t PairCount() const { return _order.size() - _deadPairs; }
    // The colliders and owners the contacts refer to.
    void AddReferences(std::vector<const Collider*>& colliders,
                       std::vector<const SceneObject*>& owners) const;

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
        // From the last time its shapes' distance was measured: a point of each core in its
        // body's frame (bodies of the builds noted), the margins; see StillClose.
        bool cores = false;
        uint32_t coreBuilds[2] = {0, 0};
        glm::vec3 coreA{0.0f}, coreB{0.0f};
        float margins = 0;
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
        float deepest;  // the most negative separation of its points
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

    // The pair's shapes are within the keep distance.
    bool StillClose(Pair& pair) const;
    // The collider's body was not awake after the last step nor after this one.
    bool Still(const Collider& c) const;
    void CollectContacts(btCollisionDispatcher& dispatcher);
    void GatherManifold(btPersistentManifold& m, int32_t slot);
    void MatchRuns();
    void SettlePairs();
    void SettleTriggers();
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

    PhysicsWorld& _world;
    Scene& _scene;
    const uint32_t& _step;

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
};

}  // namespace host
