#include "host/physics/PhysicsWorld.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <climits>
#include <glm/gtc/quaternion.hpp>

#include "host/Log.h"
#include "host/physics/BulletMath.h"
#include "host/physics/Collider.h"
#include "host/physics/Rigidbody.h"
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

// The awake mark (a Bullet object's user index 2) of bodies that never rest: kinematic bodies
// and trigger volumes move with their objects, so Bullet reads their manifolds every step.
constexpr int kAlwaysAwake = INT_MAX;
// Spare contact lists kept for new pairs; more are freed.
constexpr size_t kMaxSpareLists = 4096;

// Not awake after step - 1 nor after step: Bullet neither read nor solved its manifolds in
// the step, so a pair of two such bodies is as it was.
bool StillThrough(const btCollisionObject* o, uint32_t step) {
    const int mark = o->getUserIndex2();
    return mark != kAlwaysAwake && static_cast<int64_t>(mark) + 2 <= static_cast<int64_t>(step);
}

btTransform PoseOf(const SceneObject& o) {
    return btTransform(ToBt(o.Rotation()), ToBt(o.Position()));
}

// Bullet asks kinematic bodies and triggers for their pose every step; they follow the
// scene objects.
class FollowObject : public btMotionState {
public:
    explicit FollowObject(std::function<btTransform()> pose) : _pose(std::move(pose)) {}
    void getWorldTransform(btTransform& t) const override { t = _pose(); }
    void setWorldTransform(const btTransform&) override {}

private:
    std::function<btTransform()> _pose;
};

// A collider's pose in its body's centre-of-mass frame, composed from the local transforms
// between the body's object and the collider's object rather than through world space: exact
// for a collider on the body object, so a body's shape, bounds and inertia do not pick up
// rounding from where in the world it was built.
btTransform PoseInBody(const SceneObject& owner, const SceneObject& holder, const glm::vec3& center,
                       const glm::vec3& centerOfMass) {
    glm::vec3 point = center;
    glm::quat rotation(1.0f, 0.0f, 0.0f, 0.0f);
    for (const SceneObject* o = &holder; o && o != &owner; o = o->Parent()) {
        point = o->LocalPosition() + o->LocalRotation() * (o->LocalScale() * point);
        rotation = o->LocalRotation() * rotation;
    }
    return btTransform(ToBt(rotation), ToBt(owner.LossyScale() * point - centerOfMass));
}

bool DestroyRequested(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->Parent()) {
        if (p->IsDestroyPending()) {
            return true;
        }
    }
    return false;
}
}  // namespace

SceneObject& Collision::OtherObject() const {
    return other->Object();
}

PhysicsBody::~PhysicsBody() = default;

bool PhysicsBody::IsDynamic() const {
    return rigidbody && !rigidbody->isKinematic;
}

btTransform PhysicsBody::Frame() const {
    btTransform pose = PoseOf(*owner);
    if (rigidbody) {
        pose = pose * btTransform(btQuaternion::getIdentity(),
                                  ToBt(rigidbody->CenterOfMass() * owner->LossyScale()));
    }
    return pose;
}

PhysicsWorld::PhysicsWorld(Scene& scene, const PhysicsTuning& tuning)
    : _scene(scene), _tuning(tuning), _rest(tuning) {
    _config = std::make_unique<btDefaultCollisionConfiguration>();
    _dispatcher = std::make_unique<btCollisionDispatcher>(_config.get());
    _broadphase = std::make_unique<btDbvtBroadphase>();
    _solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    _world = std::make_unique<btDiscreteDynamicsWorld>(_dispatcher.get(), _broadphase.get(),
                                                       _solver.get(), _config.get());
    ApplyWorldTuning(*_world, _tuning);
    std::fill(std::begin(_layerRows), std::end(_layerRows), Layers::kAll);
    scene.SetFixedStepper(this);
    scene.AddTransformObserver(this);
}

PhysicsWorld::~PhysicsWorld() {
    _scene.SetFixedStepper(nullptr);
    _scene.RemoveTransformObserver(this);
    for (PhysicsBody* b : _bodies) {
        ClearBullet(*b);
    }
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) {
        return;
    }
    auto set = [&](int x, int y) {
        _layerRows[x] = collide ? (_layerRows[x] | (1u << y)) : (_layerRows[x] & ~(1u << y));
    };
    set(a, b);
    set(b, a);
    for (PhysicsBody* body : _bodies) {
        MarkDirty(*body);
    }
}

int PhysicsWorld::BodyGroup(const std::vector<Collider*>& colliders) const {
    uint32_t group = 0;
    for (const Collider* c : colliders) {
        group |= Layers::Mask(c->Object().Layer());
    }
    return static_cast<int>(group ? group : 1u);
}

int PhysicsWorld::BodyMask(int group) const {
    uint32_t mask = 0;
    for (int layer = 0; layer < 32; ++layer) {
        if (static_cast<uint32_t>(group) & (1u << layer)) {
            mask |= _layerRows[layer];
        }
    }
    return static_cast<int>(mask);
}

void PhysicsWorld::MarkDirty(PhysicsBody& body) {
    if (!body.dirty) {
        body.dirty = true;
        _dirty.push_back(&body);
    }
}

void PhysicsWorld::AddRigidbody(Rigidbody& rigidbody) {
    auto& slot = _dynamic[&rigidbody];
    if (slot) {
        return;
    }
    slot = std::make_unique<PhysicsBody>(*this, rigidbody.Object(), &rigidbody, _bodyOrder++);
    rigidbody._body = slot.get();
    _bodies.push_back(slot.get());
    MarkDirty(*slot);
    // Colliders below it that were static until now join this body.
    rigidbody.Object().Walk([&](SceneObject& o) {
        for (Collider* c : o.GetComponents<Collider>()) {
            if (c->_body && !c->_body->rigidbody) {
                EndContactsOf(*c);
                MarkDirty(*c->_body);
                c->_body = nullptr;
            }
        }
    });
}

void PhysicsWorld::RemoveRigidbody(Rigidbody& rigidbody) {
    auto it = _dynamic.find(&rigidbody);
    if (it == _dynamic.end()) {
        return;
    }
    PhysicsBody& body = *it->second;
    std::vector<Collider*> members = body.solids;
    for (auto& t : body.triggers) {
        members.push_back(t.collider);
    }
    for (Collider* c : members) {
        EndContactsOf(*c);
        c->_body = nullptr;
    }
    ClearBullet(body);
    Forget(body);
    rigidbody._body = nullptr;
    _dynamic.erase(it);
    // Colliders that stay enabled without their body become static.
    for (Collider* c : members) {
        if (c->IsActiveAndEnabled() && !DestroyRequested(c->Object())) {
            AddCollider(*c);
        }
    }
}

PhysicsBody* PhysicsWorld::HomeOf(Collider& collider) {
    for (SceneObject* o = &collider.Object(); o; o = o->Parent()) {
        if (Rigidbody* rb = o->GetComponent<Rigidbody>(); rb && rb->_body) {
            return rb->_body;
        }
    }
    auto& slot = _static[&collider.Object()];
    if (!slot) {
        slot = std::make_unique<PhysicsBody>(*this, collider.Object(), nullptr, _bodyOrder++);
        _bodies.push_back(slot.get());
    }
    return slot.get();
}

void PhysicsWorld::AddCollider(Collider& collider) {
    // Serials count per world, in the order colliders first join it.
    if (collider._serial == 0) {
        collider._serial = ++_nextSerial;
    }
    MarkDirty(*HomeOf(collider));
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
    EndContactsOf(collider);
    PhysicsBody* body = collider._body;
    collider._body = nullptr;
    if (!body) {
        return;
    }
    // Gone from the body now, so a query before the next step does not find it.
    Rebuild(*body);
    // A static body left with nothing goes at once: it is keyed by an object that may be on
    // its way out.
    ForgetStaticIfEmpty(*body);
}

void PhysicsWorld::Forget(PhysicsBody& body) {
    std::erase(_bodies, &body);
    std::erase(_dirty, &body);
}

void PhysicsWorld::ForgetStaticIfEmpty(PhysicsBody& body) {
    if (!body.rigidbody && !body.body && body.triggers.empty()) {
        Forget(body);
        _static.erase(body.owner);
    }
}

void PhysicsWorld::PhysicsChanged(Rigidbody& rigidbody) {
    if (rigidbody._body) {
        MarkDirty(*rigidbody._body);
    }
}

void PhysicsWorld::WakeBody(PhysicsBody& body) {
    if (body.body && body.IsDynamic()) {
        _rest.Untrack(*body.body);
        _rest.Track(*body.body);
        body.body->activate(true);
        // Awake for the next step: its pairs are read again.
        body.body->setUserIndex2(static_cast<int>(_step + 1));
    }
}

std::vector<Collider*> PhysicsWorld::GatherColliders(const PhysicsBody& body) const {
    std::vector<Collider*> found;
    if (!body.rigidbody) {
        for (Collider* c : body.owner->GetComponents<Collider>()) {
            if (c->IsActiveAndEnabled()) {
                found.push_back(c);
            }
        }
        // Static colliders under a rigid body belong to that body instead.
        for (SceneObject* o = body.owner; o; o = o->Parent()) {
            if (Rigidbody* rb = o->GetComponent<Rigidbody>(); rb && rb->_body) {
                found.clear();
            }
        }
        return found;
    }
    auto visit = [&](auto& self, SceneObject& o) -> void {
        if (&o != body.owner) {
            if (Rigidbody* rb = o.GetComponent<Rigidbody>(); rb && rb->_body) {
                return;  // another body's part
            }
        }
        if (!o.ActiveInHierarchy()) {
            return;
        }
        for (Collider* c : o.GetComponents<Collider>()) {
            if (c->IsActiveAndEnabled()) {
                found.push_back(c);
            }
        }
        for (size_t i = 0; i < o.ChildCount(); ++i) {
            self(self, o.Child(i));
        }
    };
    visit(visit, *body.owner);
    return found;
}

void PhysicsWorld::ClearBullet(PhysicsBody& body) {
    if (body.body) {
        _rest.Untrack(*body.body);
        _world->removeRigidBody(body.body.get());
    }
    for (auto& t : body.triggers) {
        _world->removeRigidBody(t.body.get());
    }
    body.triggers.clear();
    body.body.reset();
    body.motion.reset();
    body.compound.reset();
    body.shapes.clear();
    body.solids.clear();
    body.serials.clear();
}

void PhysicsWorld::Rebuild(PhysicsBody& body) {
    body.dirty = false;
    btVector3 velocity(0, 0, 0), angular(0, 0, 0);
    const bool wasDynamic = body.body && !body.body->isStaticOrKinematicObject();
    if (wasDynamic) {
        velocity = body.body->getLinearVelocity();
        angular = body.body->getAngularVelocity();
    }
    ClearBullet(body);
    std::vector<Collider*> colliders = GatherColliders(body);
    for (Collider* c : colliders) {
        if (c->_serial == 0) {
            c->_serial = ++_nextSerial;  // enabled, but its own enable call has not run yet
        }
        if (c->_body && c->_body != &body) {
            c->_body = &body;
            Rehome(*c);  // moved to another body (its object was reparented)
        }
        c->_body = &body;
    }

    const btTransform frame = body.Frame();
    const glm::vec3 centerOfMass = body.rigidbody
                                       ? body.rigidbody->CenterOfMass() * body.owner->LossyScale()
                                       : glm::vec3(0.0f);
    body.builtScale = body.owner->LossyScale();
    body.centerOfMass = centerOfMass;
    std::vector<Collider*> solids;
    for (Collider* c : colliders) {
        if (!c->IsTrigger()) {
            solids.push_back(c);
        }
    }
    const int group = BodyGroup(colliders);
    const int mask = BodyMask(group);

    if (!solids.empty()) {
        body.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(solids.size()));
        for (Collider* c : solids) {
            const SceneObject& o = c->Object();
            const glm::vec3 scale = o.LossyScale();
            auto shape = c->MakeShape(scale);
            body.compound->addChildShape(PoseInBody(*body.owner, o, c->center, centerOfMass),
                                         shape.get());
            body.shapes.push_back(std::move(shape));
        }
        body.solids = solids;
        for (const Collider* c : solids) {
            body.serials.push_back(c->Serial());
        }

        const Rigidbody* rb = body.rigidbody;
        const bool dynamic = body.IsDynamic();
        const btScalar mass = dynamic ? btScalar(std::max(rb->mass, 1e-3f)) : btScalar(0);
        btVector3 inertia(0, 0, 0);
        if (dynamic) {
            body.compound->calculateLocalInertia(mass, inertia);
        }
        // Bodies that Bullet moves have no motion state: SyncFromBullet reads the body itself,
        // and Bullet then skips interpolating a pose for every active body each step.
        if (rb && rb->isKinematic) {
            PhysicsBody* self = &body;
            body.motion = std::make_unique<FollowObject>([self] { return self->Frame(); });
        }
        btRigidBody::btRigidBodyConstructionInfo info(mass, body.motion.get(), body.compound.get(),
                                                      inertia);
        info.m_startWorldTransform = frame;
        body.body = std::make_unique<btRigidBody>(info);
        btRigidBody& bt = *body.body;
        bt.setUserPointer(&body.tag);
        // A new body takes part in the next step; kinematic bodies move whenever their object
        // does.
        bt.setUserIndex2(rb && rb->isKinematic ? kAlwaysAwake : static_cast<int>(_step + 1));
        bt.setFriction(_tuning.friction);
        bt.setRollingFriction(_tuning.rollingFriction);
        bt.setRestitution(_tuning.restitution);
        if (dynamic) {
            ApplyBodyTuning(bt, _tuning, std::all_of(solids.begin(), solids.end(), [](Collider* c) {
                                return c->IsRound();
                            }));
            if (rb->friction >= 0) {
                bt.setFriction(rb->friction);
            }
            if (rb->restitution >= 0) {
                bt.setRestitution(rb->restitution);
            }
            bt.setLinearFactor(btVector3(rb->freezePositionX ? 0 : 1, rb->freezePositionY ? 0 : 1,
                                         rb->freezePositionZ ? 0 : 1));
            bt.setAngularFactor(btVector3(rb->freezeRotationX ? 0 : 1, rb->freezeRotationY ? 0 : 1,
                                          rb->freezeRotationZ ? 0 : 1));
            bt.setLinearVelocity(velocity);
            bt.setAngularVelocity(angular);
        } else if (rb) {
            bt.setCollisionFlags(bt.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            bt.setActivationState(DISABLE_DEACTIVATION);
        }
        _world->addRigidBody(&bt, group, mask);
        if (dynamic) {
            if (!rb->useGravity) {
                bt.setGravity(btVector3(0, 0, 0));
            }
            _rest.Track(bt);
            bt.activate(true);
        }
    }

    for (Collider* c : colliders) {
        if (!c->IsTrigger()) {
            continue;
        }
        PhysicsBody::Trigger t;
        t.collider = c;
        t.shape = c->MakeShape(c->Object().LossyScale());
        Ref<Collider> ref(c);
        t.motion = std::make_unique<FollowObject>([ref] {
            const Collider* col = ref.Get();
            if (!col) {
                return btTransform::getIdentity();
            }
            const SceneObject& o = col->Object();
            return btTransform(ToBt(o.Rotation()), ToBt(o.TransformPoint(col->center)));
        });
        btRigidBody::btRigidBodyConstructionInfo info(0, t.motion.get(), t.shape.get());
        t.body = std::make_unique<btRigidBody>(info);
        t.tag = std::make_unique<PhysicsBody::Tag>(PhysicsBody::Tag{&body, c});
        t.body->setUserPointer(t.tag.get());
        t.body->setUserIndex2(kAlwaysAwake);
        t.body->setCollisionFlags(t.body->getCollisionFlags() |
                                  btCollisionObject::CF_KINEMATIC_OBJECT |
                                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
        t.body->setActivationState(DISABLE_DEACTIVATION);
        const int tg = static_cast<int>(Layers::Mask(c->Object().Layer()) | 0u);
        _world->addRigidBody(t.body.get(), tg ? tg : 1, BodyMask(tg ? tg : 1));
        body.triggers.push_back(std::move(t));
    }
}

void PhysicsWorld::RebuildDirty() {
    if (_dirty.empty()) {
        return;
    }
    // In creation order, which Bullet's own order of bodies (and so its solver) follows.
    std::sort(_dirty.begin(), _dirty.end(),
              [](const PhysicsBody* x, const PhysicsBody* y) { return x->order < y->order; });
    for (size_t i = 0; i < _dirty.size();) {
        PhysicsBody& body = *_dirty[i];
        if (!body.dirty) {
            ++i;
            continue;
        }
        Rebuild(body);
        // A static body left with nothing goes, and with it its entry here.
        const size_t queued = _dirty.size();
        ForgetStaticIfEmpty(body);
        if (_dirty.size() == queued) {
            ++i;
        }
    }
    _dirty.clear();
}

void PhysicsWorld::OnTransformChanged(SceneObject& object) {
    if (_syncing || _bodies.empty()) {
        return;
    }
    // Bodies at or under the moved object follow it; a moved collider child rebuilds its body.
    object.Walk([&](SceneObject& o) {
        if (Rigidbody* rb = o.GetComponent<Rigidbody>(); rb && rb->_body) {
            PhysicsBody& body = *rb->_body;
            if (body.builtScale != o.LossyScale()) {
                MarkDirty(body);
            }
            if (body.body && body.IsDynamic()) {
                const btTransform frame = body.Frame();
                body.body->setWorldTransform(frame);
                body.body->setInterpolationWorldTransform(frame);
                _world->updateSingleAabb(body.body.get());
                WakeBody(body);
            }
            return;
        }
        for (Collider* c : o.GetComponents<Collider>()) {
            if (c->_body) {
                if (c->_body->owner != &o || !c->_body->rigidbody) {
                    MarkDirty(*c->_body);
                }
            }
        }
    });
}

void PhysicsWorld::SyncFromBullet() {
    _syncing = true;
    const uint64_t step = _scene.Time().physicsSteps;
    const int awake = static_cast<int>(_step);
    // Only bodies Bullet moves can be awake; a resting one is passed over before anything else
    // of it is read.
    btAlignedObjectArray<btRigidBody*>& moving = _world->getNonStaticRigidBodies();
    for (int i = 0; i < moving.size(); ++i) {
        btRigidBody* bt = moving[i];
        if (!bt->isActive()) {
            continue;
        }
        bt->setUserIndex2(awake);
        const auto* tag = static_cast<const PhysicsBody::Tag*>(bt->getUserPointer());
        if (!tag || tag->trigger || !tag->body->IsDynamic()) {
            continue;
        }
        PhysicsBody& b = *tag->body;
        const btTransform& t = bt->getWorldTransform();
        const glm::quat rotation = ToGlm(t.getRotation());
        // Built at this scale and centre of mass: a change to either rebuilds the body first.
        const glm::vec3 position = ToGlm(t.getOrigin()) - rotation * b.centerOfMass;
        SceneObject& owner = *b.owner;
        const glm::vec3 fromPosition = owner.Position();
        const glm::quat fromRotation = owner.Rotation();
        owner.SetPose(position, rotation);
        owner.SetStepStart(fromPosition, fromRotation, step);
    }
    _syncing = false;
}

void PhysicsWorld::Step(float dt) {
    ++_step;
    if (_deadPairs) {
        CompactPairs();
    }
    RebuildDirty();
    _world->stepSimulation(dt, 0, dt);
    _rest.Update(*_world, dt);
    SyncFromBullet();

    CollectContacts();
    MatchRuns();
    SettlePairs();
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

    // The step's reports: the contacts that ended, then every touching pair in key order
    // (begins and stays alike), each to the lower serial's side first; then trigger enters.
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

uint32_t PhysicsWorld::FindPair(const PairKey& key) const {
    const auto it = std::lower_bound(_keys.begin(), _keys.end(), key);
    if (it == _keys.end() || !(*it == key)) {
        return kNoPair;
    }
    const uint32_t place = _order[static_cast<size_t>(it - _keys.begin())];
    return _pool[place].dead ? kNoPair : place;
}

bool PhysicsWorld::TriggerTouching(uint64_t trigger, uint64_t other) const {
    const TriggerContact probe{trigger, other, nullptr, nullptr};
    return std::binary_search(_triggerPairs.begin(), _triggerPairs.end(), probe);
}

void PhysicsWorld::CollectContacts() {
    _runs.clear();
    _onA.clear();
    _onB.clear();
    _impulses.clear();
    _triggers.clear();
    _pairsFound = 0;
    const int count = _dispatcher->getNumManifolds();
    if (_slots.size() < static_cast<size_t>(count)) {
        _slots.resize(static_cast<size_t>(count));
    }
    btPersistentManifold** manifolds = _dispatcher->getInternalManifoldPointer();
    for (int i = 0; i < count; ++i) {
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
            StillThrough(o0, _step) && StillThrough(o1, _step)) {
            _seen[slot.pair] = _step;
            ++_pairsFound;
            continue;
        }
        GatherManifold(*m, i);
    }
}

void PhysicsWorld::GatherManifold(btPersistentManifold& m, int32_t slot) {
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
                                static_cast<uint32_t>(_runs.size()), at, at});
        }
        ++_runs.back().end;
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

uint32_t PhysicsWorld::PairAtSlot(int32_t slot, const PairKey& key) const {
    // The manifold in a slot mostly gives the pair it gave last step.
    const uint32_t place = _slots[static_cast<size_t>(slot)].pair;
    if (place != kNoPair && _pool[place].key == key) {
        return place;
    }
    return FindPair(key);
}

uint32_t PhysicsWorld::NewPlace() {
    if (!_freePlaces.empty()) {
        const uint32_t place = _freePlaces.back();
        _freePlaces.pop_back();
        return place;
    }
    _pool.emplace_back();
    _seen.push_back(0);
    return static_cast<uint32_t>(_pool.size() - 1);
}

void PhysicsWorld::MatchRuns() {
    _born.clear();
    _bornRuns.clear();
    // Runs of pairs already in the table update them in gathering order, so a pair read from
    // two manifolds keeps its points in manifold order.
    for (const Run& run : _runs) {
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

void PhysicsWorld::Fill(uint32_t place, const Run& run) {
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

void PhysicsWorld::Add(uint32_t place, const Run& run) {
    // Read from more than one manifold: no slot finds it whole.
    Pair& pair = _pool[place];
    Unslot(pair, place);
    pair.slot = -1;
    Append(pair, run);
}

void PhysicsWorld::Append(Pair& pair, const Run& run) {
    glm::vec3 impulse = pair.onA.impulse;
    for (uint32_t p = run.begin; p < run.end; ++p) {
        impulse += _impulses[p];
        pair.onA.contacts.push_back(_onA[p]);
        pair.onB.contacts.push_back(_onB[p]);
    }
    pair.onA.impulse = impulse;
    pair.onB.impulse = -impulse;
}

void PhysicsWorld::Unslot(const Pair& pair, uint32_t place) {
    if (pair.slot >= 0) {
        Slot& slot = _slots[static_cast<size_t>(pair.slot)];
        if (slot.pair == place) {
            slot.pair = kNoPair;
        }
    }
}

void PhysicsWorld::Free(uint32_t place) {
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

void PhysicsWorld::SettlePairs() {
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
                StillClose(*pair.A(), *pair.B())) {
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

void PhysicsWorld::CompactPairs() {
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

float PhysicsWorld::ShapeDistance(const Collider& a, const Collider& b) const {
    struct Placed {
        const btConvexShape* shape = nullptr;
        btTransform pose;
    };
    auto place = [](const Collider& c, Placed& out) {
        const PhysicsBody* body = c._body;
        if (!body || !body->body || !body->compound) {
            return false;
        }
        for (size_t i = 0; i < body->solids.size(); ++i) {
            if (body->solids[i] != &c) {
                continue;
            }
            const btCollisionShape* shape = body->compound->getChildShape(static_cast<int>(i));
            if (!shape->isConvex()) {
                return false;
            }
            out.shape = static_cast<const btConvexShape*>(shape);
            out.pose = body->body->getWorldTransform() *
                       body->compound->getChildTransform(static_cast<int>(i));
            return true;
        }
        return false;
    };
    Placed pa, pb;
    if (!place(a, pa) || !place(b, pb)) {
        return kNoDistance;
    }
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver penetration;
    btGjkPairDetector gjk(pa.shape, pb.shape, &simplex, &penetration);
    btGjkPairDetector::ClosestPointInput input;
    input.m_transformA = pa.pose;
    input.m_transformB = pb.pose;
    btPointCollector closest;
    gjk.getClosestPoints(input, closest, nullptr);
    if (closest.m_hasResult) {
        return static_cast<float>(closest.m_distance);
    }
    // No answer (a degenerate overlap): their boxes, without the pad, tell whether they meet.
    btVector3 loA, hiA, loB, hiB;
    pa.shape->getAabb(pa.pose, loA, hiA);
    pb.shape->getAabb(pb.pose, loB, hiB);
    const btVector3 pad(kShapeAabbPad, kShapeAabbPad, kShapeAabbPad);
    return TestAabbAgainstAabb2(loA + pad, hiA - pad, loB + pad, hiB - pad) ? 0.0f : kNoDistance;
}

bool PhysicsWorld::Still(const Collider& c) const {
    return c._body && c._body->body && StillThrough(c._body->body.get(), _step);
}

bool PhysicsWorld::StillClose(const Collider& a, const Collider& b) const {
    return ShapeDistance(a, b) <= kContactKeep;
}

void PhysicsWorld::DeliverPair(Report kind, Pair& pair, bool toA, bool toB, bool live) {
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

void PhysicsWorld::CacheHandlers(Pair& pair) {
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

void PhysicsWorld::Call(Component& c, Report kind, const Collision& collision) {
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

void PhysicsWorld::Dispatch(SceneObject& owner, Report kind, const Collision& collision) {
    // One being switched off right now (its pairs are ending) hears nothing more.
    if (!owner.ActiveInHierarchy()) {
        return;
    }
    const std::vector<Component*>& handlers = owner.ContactHandlers();
    for (size_t i = 0; i < handlers.size(); ++i) {
        Call(*handlers[i], kind, collision);
    }
}

void PhysicsWorld::DeliverTriggers() {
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

void PhysicsWorld::EndContactsOf(Collider& collider) {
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
                WakeBody(*c->_body);
            }
        }
        // A side that is being destroyed hears nothing more.
        DeliverPair(Report::End, pair, !DestroyRequested(pair.A()->Object()),
                    !DestroyRequested(pair.B()->Object()), false);
    }
}

void PhysicsWorld::Rehome(const Collider& collider) {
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

PhysicsWorld::References PhysicsWorld::ReferencesForChecks() const {
    References refs;
    for (const PhysicsBody* b : _bodies) {
        refs.owners.push_back(b->owner);
        refs.colliders.insert(refs.colliders.end(), b->solids.begin(), b->solids.end());
        for (const auto& t : b->triggers) {
            refs.colliders.push_back(t.collider);
        }
    }
    for (const uint32_t place : _order) {
        const Pair& p = _pool[place];
        if (!p.dead) {
            refs.colliders.push_back(p.A());
            refs.colliders.push_back(p.B());
            refs.owners.push_back(p.owners[0]);
            refs.owners.push_back(p.owners[1]);
        }
    }
    for (const TriggerContact& t : _triggerPairs) {
        refs.colliders.push_back(t.triggerCollider);
        refs.colliders.push_back(t.otherCollider);
    }
    return refs;
}

std::optional<PhysicsWorld::RayHit> PhysicsWorld::RayCast(const glm::vec3& from,
                                                          const glm::vec3& to,
                                                          uint32_t layerMask) const {
    struct Callback : btCollisionWorld::ClosestRayResultCallback {
        Callback(const btVector3& a, const btVector3& b) : ClosestRayResultCallback(a, b) {}
        uint32_t layers = Layers::kAll;
        Collider* collider = nullptr;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            return object && object->hasContactResponse() && object->getUserPointer() &&
                   ClosestRayResultCallback::needsCollision(proxy);
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& result,
                                 bool normalInWorldSpace) override {
            const auto* tag =
                static_cast<const PhysicsBody::Tag*>(result.m_collisionObject->getUserPointer());
            // A compound reports the child it met as the triangle index.
            const int child =
                result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : 0;
            Collider* c = tag->trigger ? tag->trigger : tag->body->ChildCollider(child);
            if (!c || !(Layers::Mask(c->Object().Layer()) & layers)) {
                return m_closestHitFraction;
            }
            collider = c;
            return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
        }
    } callback(ToBt(from), ToBt(to));
    callback.layers = layerMask;
    callback.m_collisionFilterGroup = -1;
    callback.m_collisionFilterMask = -1;
    _world->rayTest(ToBt(from), ToBt(to), callback);
    if (!callback.hasHit() || !callback.collider) {
        return std::nullopt;
    }
    return RayHit{ToGlm(callback.m_hitPointWorld), ToGlm(callback.m_hitNormalWorld),
                  callback.collider};
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius,
                                                   uint32_t layerMask) {
    RebuildDirty();
    _world->updateAabbs();
    btSphereShape sphere(std::max(radius, 1e-4f));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));

    struct Callback : btCollisionWorld::ContactResultCallback {
        std::vector<std::pair<uint64_t, Collider*>> hits;
        uint32_t layers;
        btScalar addSingleResult(btManifoldPoint& pt, const btCollisionObjectWrapper* a, int,
                                 int indexA, const btCollisionObjectWrapper* b, int,
                                 int indexB) override {
            // The probe may be either side.
            const btCollisionObjectWrapper* other = a;
            int index = indexA;
            if (!a->getCollisionObject()->getUserPointer()) {
                other = b;
                index = indexB;
            }
            auto* tag =
                static_cast<const PhysicsBody::Tag*>(other->getCollisionObject()->getUserPointer());
            if (!tag || pt.getDistance() > 0) {
                return 0;
            }
            Collider* c = tag->trigger ? tag->trigger : tag->body->ChildCollider(index);
            if (c && (Layers::Mask(c->Object().Layer()) & layers)) {
                hits.emplace_back(c->Serial(), c);
            }
            return 0;
        }
    } callback;
    callback.layers = layerMask;
    callback.m_collisionFilterGroup = -1;
    callback.m_collisionFilterMask = -1;
    _world->contactTest(&probe, callback);
    std::sort(callback.hits.begin(), callback.hits.end());
    callback.hits.erase(std::unique(callback.hits.begin(), callback.hits.end()),
                        callback.hits.end());
    std::vector<Collider*> result;
    for (auto& [serial, c] : callback.hits) {
        result.push_back(c);
    }
    return result;
}

}  // namespace host
