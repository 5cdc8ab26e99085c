#include "host/physics/ContactTracker.h"

#include <algorithm>

#include "host/Log.h"
#include "host/physics/BulletMath.h"
#include "host/physics/Collider.h"
#include "host/physics/PhysicsBody.h"
#include "host/physics/PhysicsWorld.h"
#include "host/scene/Scene.h"
#include "host/scene/SceneObject.h"

namespace host {

namespace {
// A contact begins when a manifold point is closer than this, and lasts while one stays
// closer than the keep distance: the solver's push-out would otherwise flicker a resting
// contact on and off. A pair whose manifold has no such point any more (Bullet drops a
// compound's child manifold at the slightest gap) goes on while the shapes themselves are
// within the keep distance.
constexpr btScalar kContactEpsilon = btScalar(0.01);
constexpr btScalar kContactKeep = btScalar(0.04);
// Far more than the rounding of two points carried along with their bodies (micrometres).
constexpr btScalar kMeasureSlack = btScalar(0.001);

// Deeper than the solver leaves any contact after a step (landings reach about 0.2): Bullet
// keeps a point however deep it goes along its normal, as when a thin piece passed through
// another within a step and now stands clear of it on the far side. Such a pair touches only
// while its shapes are within the keep distance.
constexpr float kImplausibleDepth = 0.3f;

// Spare contact lists kept for new pairs; more are freed.
constexpr size_t kMaxSpareLists = 4096;
}  // namespace

SceneObject& Collision::OtherObject() const {
    return other->Object();
}

void ContactTracker::Collect(btCollisionDispatcher& dispatcher) {
    CollectContacts(dispatcher);
    MatchRuns();
    SettlePairs();
    SettleTriggers();
}

void ContactTracker::SettleTriggers() {
    // Trigger pairs: this step's, and those new since the last.
    std::sort(_triggers.begin(), _triggers.end());
    _triggers.erase(std::unique(_triggers.begin(), _triggers.end()), _triggers.end());
    _entered.clear();
    for (const TriggerContact& t : _triggers) {
        if (!std::binary_search(_triggerPairs.begin(), _triggerPairs.end(), t)) {
            _entered.push_back(t);
        }
    }
    std::swap(_triggers, _triggerPairs);
}

void ContactTracker::Deliver() {
    // Handlers may disable colliders or destroy objects (colliders stay in memory until the
    // frame ends): a pair ended meanwhile hears nothing more from this loop.
    for (uint32_t place : _ended) {
        DeliverPair(Report::End, _pool[place], true, true, false);
    }
    for (size_t i = 0; i < _order.size(); ++i) {
        // The pairs and handlers a few ahead are scattered in memory: fetch them early.
        if (i + 8 < _order.size()) {
            const char* ahead = reinterpret_cast<const char*>(&_pool[_order[i + 8]]);
            for (size_t line = 0; line < sizeof(Pair); line += 64) {
                __builtin_prefetch(ahead + line);
            }
        }
        if (i + 4 < _order.size()) {
            const Pair& ahead = _pool[_order[i + 4]];
            __builtin_prefetch(ahead.handlers[0][0]);
            __builtin_prefetch(ahead.handlers[1][0]);
        }
        Pair& pair = _pool[_order[i]];
        DeliverPair(pair.born == _step ? Report::Begin : Report::Stay, pair, true, true, true);
    }
    for (uint32_t place : _ended) {
        Free(place);
    }
    _ended.clear();
    DeliverTriggers();
}

uint32_t ContactTracker::FindPair(const PairKey& key) const {
    const auto it = std::lower_bound(_keys.begin(), _keys.end(), key);
    if (it == _keys.end() || !(*it == key)) {
        return kNoPair;
    }
    const uint32_t place = _order[static_cast<size_t>(it - _keys.begin())];
    return _pool[place].dead ? kNoPair : place;
}

bool ContactTracker::TriggerTouching(uint64_t trigger, uint64_t other) const {
    const TriggerContact probe{trigger, other, nullptr, nullptr};
    return std::binary_search(_triggerPairs.begin(), _triggerPairs.end(), probe);
}

void ContactTracker::CollectContacts(btCollisionDispatcher& dispatcher) {
    _runs.clear();
    _onA.clear();
    _onB.clear();
    _impulses.clear();
    _triggers.clear();
    _pairsFound = 0;
    const int count = dispatcher.getNumManifolds();
    if (_slots.size() < static_cast<size_t>(count)) {
        _slots.resize(static_cast<size_t>(count));
    }
    btPersistentManifold** manifolds = dispatcher.getInternalManifoldPointer();
    for (int i = 0; i < count; ++i) {
        // Manifolds, bodies and their tags lie scattered in memory: each is fetched a few
        // manifolds early, in turn as the one before it names it. A manifold's bodies and
        // count sit at its end, past its points; a body's activation, user pointer and marks
        // 240-300 bytes in.
        if (i + 12 < count) {
            const char* end = reinterpret_cast<const char*>(manifolds[i + 12] + 1);
            __builtin_prefetch(end - 64);
        }
        if (i + 6 < count) {
            const btPersistentManifold* ahead = manifolds[i + 6];
            for (const btCollisionObject* o : {ahead->getBody0(), ahead->getBody1()}) {
                __builtin_prefetch(reinterpret_cast<const char*>(o) + 3 * 64);
                __builtin_prefetch(reinterpret_cast<const char*>(o) + 4 * 64);
            }
        }
        if (i + 3 < count) {
            const btPersistentManifold* ahead = manifolds[i + 3];
            const btCollisionObject* o0 = ahead->getBody0();
            const btCollisionObject* o1 = ahead->getBody1();
            if (ahead->getNumContacts() > 0 && (o0->isActive() || o1->isActive())) {
                __builtin_prefetch(o0->getUserPointer());
                __builtin_prefetch(o1->getUserPointer());
                const char* points = reinterpret_cast<const char*>(&ahead->getContactPoint(0));
                const size_t bytes =
                    static_cast<size_t>(ahead->getNumContacts()) * sizeof(btManifoldPoint);
                for (size_t at = 0; at < bytes; at += 64) {
                    __builtin_prefetch(points + at);
                }
            }
        }
        btPersistentManifold* m = manifolds[i];
        if (m->getNumContacts() == 0) {
            continue;
        }
        // A pair of bodies that were still through the step is as the last step left it, once
        // it is found in the slot it was read from: no point is read again.
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        // A slot leads only to a live pair last read from it.
        const Slot& slot = _slots[static_cast<size_t>(i)];
        if (slot.pair != kNoPair && slot.manifold == m && slot.objects[0] == o0 &&
            slot.objects[1] == o1 && slot.ongoing && _seen[slot.pair] + 1 == _step &&
            PhysicsBody::StillThrough(o0, _step) && PhysicsBody::StillThrough(o1, _step)) {
            _seen[slot.pair] = _step;
            ++_pairsFound;
            continue;
        }
        GatherManifold(*m, i);
    }
}

void ContactTracker::GatherManifold(btPersistentManifold& m, int32_t slot) {
    auto* tagA = static_cast<const PhysicsBody::Tag*>(m.getBody0()->getUserPointer());
    auto* tagB = static_cast<const PhysicsBody::Tag*>(m.getBody1()->getUserPointer());
    if (!tagA || !tagB || tagA->body == tagB->body) {
        return;
    }
    const bool triggers = tagA->trigger || tagB->trigger;
    if (tagA->trigger && tagB->trigger) {
        return;  // triggers sense solid colliders only
    }
    // Pairs where neither side moves keep stale impulses from before they slept.
    const bool resting = !m.getBody0()->isActive() && !m.getBody1()->isActive();
    const btTransform& pose0 = m.getBody0()->getWorldTransform();
    const btTransform& pose1 = m.getBody1()->getWorldTransform();
    const int points = m.getNumContacts();
    int index0 = -1, index1 = -1;
    Collider* a = nullptr;
    Collider* b = nullptr;
    uint64_t sa = 0, sb = 0;
    int ongoing = -1;  // the pair touched after the last step: unknown, no, yes
    for (int j = 0; j < points; ++j) {
        const btManifoldPoint& pt = m.getContactPoint(j);
        // Bullet found the point before the step moved the bodies, and a fast piece may have
        // bounced off again since: a contact is judged where its two ends are now (as Bullet
        // refreshes a manifold), a point that slid off sideways no longer counts. Triggers
        // keep the step's own finding.
        btVector3 onA = pt.getPositionWorldOnA(), onB = pt.getPositionWorldOnB();
        btScalar distance = pt.getDistance();
        if (!triggers) {
            onA = pose0(pt.m_localPointA);
            onB = pose1(pt.m_localPointB);
            distance = (onA - onB).dot(pt.m_normalWorldOnB);
            const btVector3 sideways = onA - pt.m_normalWorldOnB * distance - onB;
            if (sideways.length2() > kContactKeep * kContactKeep) {
                continue;
            }
        }
        if (distance > kContactKeep) {
            continue;
        }
        // A compound's child manifold holds the points of one collider pair: its colliders,
        // serials and whether it touched last step are looked up once.
        if (pt.m_index0 != index0 || pt.m_index1 != index1) {
            index0 = pt.m_index0;
            index1 = pt.m_index1;
            a = tagA->trigger ? tagA->trigger : tagA->body->ChildCollider(index0);
            b = tagB->trigger ? tagB->trigger : tagB->body->ChildCollider(index1);
            if (!a || !b) {
                index0 = index1 = -1;
                continue;
            }
            // Serials from the bodies' own arrays: the colliders stay out of the cache.
            sa = tagA->trigger ? a->Serial() : tagA->body->serials[static_cast<size_t>(index0)];
            sb = tagB->trigger ? b->Serial() : tagB->body->serials[static_cast<size_t>(index1)];
            ongoing = -1;
        }
        const bool beyondBegin = distance > kContactEpsilon;
        if (triggers) {
            if (beyondBegin && !TriggerTouching(sa, sb) && !TriggerTouching(sb, sa)) {
                continue;
            }
            if (tagA->trigger) {
                _triggers.push_back({sa, sb, a, b});
            } else {
                _triggers.push_back({sb, sa, b, a});
            }
            continue;
        }
        const bool swap = sa > sb;
        const PairKey key{swap ? sb : sa, swap ? sa : sb};
        if (beyondBegin && ongoing < 0) {
            ongoing = PairAtSlot(slot, key) != kNoPair ? 1 : 0;
        }
        if (beyondBegin && ongoing == 0) {
            continue;
        }
        const auto at = static_cast<uint32_t>(_onA.size());
        if (_runs.empty() || !(_runs.back().key == key) || _runs.back().end != at ||
            _runs.back().manifold != &m) {
            _runs.push_back(Run{key, swap ? b : a, swap ? a : b, &m, slot,
                                static_cast<uint32_t>(_runs.size()), at, at, 0.0f});
        }
        ++_runs.back().end;
        _runs.back().deepest = std::min(_runs.back().deepest, static_cast<float>(distance));
        // Bullet's normal points from B to A; the impulse pushes A along it.
        const glm::vec3 normalOnA = ToGlm(pt.m_normalWorldOnB);
        const auto separation = static_cast<float>(distance);
        const ContactPoint seenByA{ToGlm(onB), normalOnA, separation};
        const ContactPoint seenByB{ToGlm(onA), -normalOnA, separation};
        const glm::vec3 impulse =
            resting ? glm::vec3(0.0f) : normalOnA * static_cast<float>(pt.getAppliedImpulse());
        _onA.push_back(swap ? seenByB : seenByA);
        _onB.push_back(swap ? seenByA : seenByB);
        _impulses.push_back(swap ? -impulse : impulse);
    }
}

uint32_t ContactTracker::PairAtSlot(int32_t slot, const PairKey& key) const {
    // The manifold in a slot mostly gives the pair it gave last step.
    const uint32_t place = _slots[static_cast<size_t>(slot)].pair;
    if (place != kNoPair && _pool[place].key == key) {
        return place;
    }
    return FindPair(key);
}

uint32_t ContactTracker::NewPlace() {
    if (!_freePlaces.empty()) {
        const uint32_t place = _freePlaces.back();
        _freePlaces.pop_back();
        return place;
    }
    _pool.emplace_back();
    _seen.push_back(0);
    return static_cast<uint32_t>(_pool.size() - 1);
}

void ContactTracker::MatchRuns() {
    _born.clear();
    _bornRuns.clear();
    // Runs of pairs already in the table update them in gathering order, so a pair read from
    // two manifolds keeps its points in manifold order.
    for (size_t r = 0; r < _runs.size(); ++r) {
        // The pairs the slots lead to lie scattered in the pool: a pair is fetched a few runs
        // early, then the contact lists it names.
        if (r + 8 < _runs.size()) {
            const uint32_t ahead = _slots[static_cast<size_t>(_runs[r + 8].slot)].pair;
            if (ahead != kNoPair) {
                const char* at = reinterpret_cast<const char*>(&_pool[ahead]);
                for (size_t line = 0; line < sizeof(Pair); line += 64) {
                    __builtin_prefetch(at + line);
                }
            }
        }
        if (r + 4 < _runs.size()) {
            const uint32_t ahead = _slots[static_cast<size_t>(_runs[r + 4].slot)].pair;
            if (ahead != kNoPair) {
                __builtin_prefetch(_pool[ahead].onA.contacts.data());
                __builtin_prefetch(_pool[ahead].onB.contacts.data());
            }
        }
        const Run& run = _runs[r];
        if (run.deepest < -kImplausibleDepth &&
            _world.ShapeDistance(*run.first, *run.second) > kContactKeep) {
            continue;
        }
        const uint32_t place = PairAtSlot(run.slot, run.key);
        if (place == kNoPair) {
            _bornRuns.push_back(run);
        } else if (_seen[place] == _step) {
            Add(place, run);
        } else {
            ++_pairsFound;
            _seen[place] = _step;
            Fill(place, run);
        }
    }
    if (_bornRuns.empty()) {
        return;
    }
    // New pairs in key order, their points in manifold order.
    std::sort(_bornRuns.begin(), _bornRuns.end(), [](const Run& x, const Run& y) {
        return x.key == y.key ? x.order < y.order : x.key < y.key;
    });
    for (size_t i = 0; i < _bornRuns.size(); ++i) {
        const Run& run = _bornRuns[i];
        if (i > 0 && _bornRuns[i - 1].key == run.key) {
            Add(_born.back(), run);
            continue;
        }
        const uint32_t place = NewPlace();
        _born.push_back(place);
        Pair& born = _pool[place];
        born.key = run.key;
        born.onA.collider = born.onB.other = run.first;
        born.onB.collider = born.onA.other = run.second;
        born.onA.otherBody = run.second->AttachedRigidbody();
        born.onB.otherBody = run.first->AttachedRigidbody();
        born.owners[0] = &run.first->BodyOwner();
        born.owners[1] = &run.second->BodyOwner();
        for (std::vector<ContactPoint>* list : {&born.onA.contacts, &born.onB.contacts}) {
            if (!_spareLists.empty()) {
                *list = std::move(_spareLists.back());
                _spareLists.pop_back();
            }
        }
        born.born = _step;
        _seen[place] = _step;
        Fill(place, run);
    }
}

void ContactTracker::Fill(uint32_t place, const Run& run) {
    Pair& pair = _pool[place];
    pair.onA.contacts.clear();
    pair.onB.contacts.clear();
    pair.onA.impulse = glm::vec3(0.0f);
    pair.kept = false;
    Unslot(pair, place);
    // The slot leads to it from now on; a pair last read from the slot before loses it.
    const btPersistentManifold* m = run.manifold;
    pair.slot = run.slot;
    Slot& slot = _slots[static_cast<size_t>(run.slot)];
    slot.manifold = m;
    slot.objects[0] = m->getBody0();
    slot.objects[1] = m->getBody1();
    slot.pair = place;
    slot.ongoing = pair.born != _step;
    Append(pair, run);
}

void ContactTracker::Add(uint32_t place, const Run& run) {
    // Read from more than one manifold: no slot finds it whole.
    Pair& pair = _pool[place];
    Unslot(pair, place);
    pair.slot = -1;
    Append(pair, run);
}

void ContactTracker::Append(Pair& pair, const Run& run) {
    glm::vec3 impulse = pair.onA.impulse;
    for (uint32_t p = run.begin; p < run.end; ++p) {
        impulse += _impulses[p];
    }
    pair.onA.contacts.insert(pair.onA.contacts.end(), _onA.begin() + run.begin,
                             _onA.begin() + run.end);
    pair.onB.contacts.insert(pair.onB.contacts.end(), _onB.begin() + run.begin,
                             _onB.begin() + run.end);
    pair.onA.impulse = impulse;
    pair.onB.impulse = -impulse;
}

void ContactTracker::Unslot(const Pair& pair, uint32_t place) {
    if (pair.slot >= 0) {
        Slot& slot = _slots[static_cast<size_t>(pair.slot)];
        if (slot.pair == place) {
            slot.pair = kNoPair;
        }
    }
}

void ContactTracker::Free(uint32_t place) {
    Pair& pair = _pool[place];
    Unslot(pair, place);
    for (std::vector<ContactPoint>* list : {&pair.onA.contacts, &pair.onB.contacts}) {
        if (_spareLists.size() < kMaxSpareLists && list->capacity() > 0) {
            list->clear();
            _spareLists.push_back(std::move(*list));
        }
    }
    pair = Pair{};
    _freePlaces.push_back(place);
}

void ContactTracker::SettlePairs() {
    bool reshaped = !_born.empty();
    if (_pairsFound < _order.size()) {
        for (const uint32_t place : _order) {
            if (_seen[place] == _step) {
                continue;
            }
            Pair& pair = _pool[place];
            // Bullet drops a compound's child manifold at the slightest gap, as when the solver
            // lifts a landing piece a hair; a pair whose shapes are still within the keep
            // distance goes on, without points. One kept so last step whose bodies have not
            // moved since is as close as it was.
            if ((pair.kept && _seen[place] + 1 == _step && Still(*pair.A()) && Still(*pair.B())) ||
                StillClose(pair)) {
                pair.onA.contacts.clear();
                pair.onB.contacts.clear();
                pair.onA.impulse = glm::vec3(0.0f);
                pair.onB.impulse = -pair.onA.impulse;
                Unslot(pair, place);
                pair.slot = -1;
                pair.kept = true;
                _seen[place] = _step;
                continue;
            }
            // Ended: it reports once more, from its place, and leaves the order now.
            Unslot(pair, place);
            pair.slot = -1;
            _ended.push_back(place);
            reshaped = true;
        }
    }
    if (!reshaped) {
        return;
    }
    // The pairs that go on (all found this step) and the new ones, merged in key order.
    _nextOrder.clear();
    _nextKeys.clear();
    auto born = _born.begin();
    auto take = [&](uint32_t place, const PairKey& key) {
        _nextOrder.push_back(place);
        _nextKeys.push_back(key);
    };
    for (size_t i = 0; i < _order.size(); ++i) {
        if (_seen[_order[i]] != _step) {
            continue;
        }
        while (born != _born.end() && _pool[*born].key < _keys[i]) {
            take(*born, _pool[*born].key);
            ++born;
        }
        take(_order[i], _keys[i]);
    }
    for (; born != _born.end(); ++born) {
        take(*born, _pool[*born].key);
    }
    std::swap(_order, _nextOrder);
    std::swap(_keys, _nextKeys);
}

void ContactTracker::CompactPairs() {
    size_t kept = 0;
    for (size_t i = 0; i < _order.size(); ++i) {
        const uint32_t place = _order[i];
        if (_pool[place].dead) {
            Free(place);
            continue;
        }
        _order[kept] = place;
        _keys[kept] = _keys[i];
        ++kept;
    }
    _order.resize(kept);
    _keys.resize(kept);
    _deadPairs = 0;
}

bool ContactTracker::Still(const Collider& c) const {
    return c._body && c._body->body && PhysicsBody::StillThrough(c._body->body.get(), _step);
}

bool ContactTracker::StillClose(Pair& pair) const {
    const PhysicsBody* bodies[2] = {pair.A()->_body, pair.B()->_body};
    if (!bodies[0] || !bodies[1] || !bodies[0]->body || !bodies[1]->body) {
        return false;  // not both in the world: no distance to measure
    }
    // Two points of the shapes' cores, carried along with their bodies since they were found,
    // less the margins, are at least as far apart as the shapes: nearer than the keep distance,
    // the shapes are too, and are not measured again. (Bullet's search at times stops short,
    // up to 0.014 over the real distance: measured, such a pair would have ended.)
    if (pair.cores && pair.coreBuilds[0] == bodies[0]->build &&
        pair.coreBuilds[1] == bodies[1]->build) {
        const btVector3 a = bodies[0]->body->getWorldTransform()(ToBt(pair.coreA));
        const btVector3 b = bodies[1]->body->getWorldTransform()(ToBt(pair.coreB));
        if (a.distance(b) - pair.margins <= kContactKeep - kMeasureSlack) {
            return true;
        }
    }
    const PhysicsWorld::ShapeGap gap = _world.MeasureGap(*pair.A(), *pair.B());
    pair.cores = gap.cores;
    if (gap.cores) {
        pair.coreBuilds[0] = bodies[0]->build;
        pair.coreBuilds[1] = bodies[1]->build;
        pair.coreA = ToGlm(gap.coreA);
        pair.coreB = ToGlm(gap.coreB);
        pair.margins = static_cast<float>(gap.margins);
    }
    return gap.distance <= kContactKeep;
}

void ContactTracker::DeliverPair(Report kind, Pair& pair, bool toA, bool toB, bool live) {
    if (!live) {
        if (toA) {
            Dispatch(*pair.owners[0], kind, pair.onA);
        }
        if (toB) {
            Dispatch(*pair.owners[1], kind, pair.onB);
        }
        return;
    }
    // A live pair of the table holds only colliders in the world, so its owners are alive and
    // active (one switched off ends its pairs at once) and its handlers can be cached. A pair
    // ended by a handler on its first side is not continued to the second.
    for (int side = 0; side < 2; ++side) {
        if ((side == 0 ? !toA : !toB) || (kind != Report::End && pair.dead)) {
            continue;
        }
        if (pair.handlersVersion != _scene.ContactHandlersVersion()) {
            CacheHandlers(pair);
        }
        const Collision& collision = side == 0 ? pair.onA : pair.onB;
        if (pair.handlerCount[side] == kManyHandlers) {
            Dispatch(*pair.owners[side], kind, collision);
            continue;
        }
        for (int k = 0; k < pair.handlerCount[side]; ++k) {
            Call(*pair.handlers[side][k], kind, collision);
            if (pair.handlersVersion != _scene.ContactHandlersVersion()) {
                // A handler added or removed one: the rest come from the owner's list.
                const auto& rest = pair.owners[side]->ContactHandlers();
                for (size_t r = static_cast<size_t>(k) + 1; r < rest.size(); ++r) {
                    Call(*rest[r], kind, collision);
                }
                break;
            }
        }
    }
}

void ContactTracker::CacheHandlers(Pair& pair) {
    pair.handlersVersion = _scene.ContactHandlersVersion();
    for (int side = 0; side < 2; ++side) {
        const std::vector<Component*>& all = pair.owners[side]->ContactHandlers();
        if (all.size() > 2) {
            pair.handlerCount[side] = kManyHandlers;
            continue;
        }
        pair.handlerCount[side] = static_cast<uint8_t>(all.size());
        for (size_t k = 0; k < all.size(); ++k) {
            pair.handlers[side][k] = all[k];
        }
    }
}

void ContactTracker::Call(Component& c, Report kind, const Collision& collision) {
    GuardedCall(c.Type().name, [&] {
        switch (kind) {
            case Report::Begin:
                c.OnContactBegin(collision);
                break;
            case Report::Stay:
                c.OnContactStay(collision);
                break;
            case Report::End:
                c.OnContactEnd(collision);
                break;
        }
    });
}

void ContactTracker::Dispatch(SceneObject& owner, Report kind, const Collision& collision) {
    // One being switched off right now (its pairs are ending) hears nothing more.
    if (!owner.ActiveInHierarchy()) {
        return;
    }
    const std::vector<Component*>& handlers = owner.ContactHandlers();
    for (size_t i = 0; i < handlers.size(); ++i) {
        Call(*handlers[i], kind, collision);
    }
}

void ContactTracker::DeliverTriggers() {
    for (const TriggerContact& t : _entered) {
        // A handler may have ended it since.
        if (!std::binary_search(_triggerPairs.begin(), _triggerPairs.end(), t)) {
            continue;
        }
        SceneObject& owner = t.triggerCollider->BodyOwner();
        Collider& other = *t.otherCollider;
        for (size_t i = 0; i < owner.Components().size(); ++i) {
            Component* c = owner.Components()[i].get();
            if (c->IsAlive() && owner.ActiveInHierarchy()) {
                GuardedCall(c->Type().name, [&] { c->OnTriggerEnter(other); });
            }
        }
    }
    _entered.clear();
}

void ContactTracker::EndContactsOf(Collider& collider) {
    const uint64_t serial = collider.Serial();
    if (serial == 0) {
        return;  // never in this world
    }
    std::erase_if(_triggerPairs, [&](const TriggerContact& t) {
        return t.trigger == serial || t.other == serial;
    });
    // Ended pairs stay in the table, marked, until the next step: a handler below may end
    // more, and a body torn down with many colliders does not compact the table for each.
    for (size_t i = 0; i < _order.size(); ++i) {
        if (_keys[i].a != serial && _keys[i].b != serial) {
            continue;
        }
        const uint32_t place = _order[i];
        if (_pool[place].dead) {
            continue;
        }
        Pair& pair = _pool[place];
        pair.dead = true;
        ++_deadPairs;
        Unslot(pair, place);
        pair.slot = -1;
        // What rested on it must notice that it is gone.
        for (Collider* c : {pair.A(), pair.B()}) {
            if (c != &collider && c->_body) {
                _world.WakeBody(*c->_body);
            }
        }
        // A side that is being destroyed hears nothing more.
        DeliverPair(Report::End, pair, !DestroyRequested(pair.A()->Object()),
                    !DestroyRequested(pair.B()->Object()), false);
    }
}

void ContactTracker::Rehome(const Collider& collider) {
    for (const uint32_t place : _order) {
        Pair& pair = _pool[place];
        if (pair.dead) {
            continue;
        }
        const int side = pair.A() == &collider ? 0 : pair.B() == &collider ? 1 : -1;
        if (side < 0) {
            continue;
        }
        pair.owners[side] = &collider.BodyOwner();
        (side == 0 ? pair.onB : pair.onA).otherBody = collider.AttachedRigidbody();
        pair.handlersVersion = 0;
    }
}

void ContactTracker::AddReferences(std::vector<const Collider*>& colliders,
                                   std::vector<const SceneObject*>& owners) const {
    for (const uint32_t place : _order) {
        const Pair& p = _pool[place];
        if (!p.dead) {
            colliders.push_back(p.A());
            colliders.push_back(p.B());
            owners.push_back(p.owners[0]);
            owners.push_back(p.owners[1]);
        }
    }
    for (const TriggerContact& t : _triggerPairs) {
        colliders.push_back(t.triggerCollider);
        colliders.push_back(t.otherCollider);
    }
}

}  // namespace host
