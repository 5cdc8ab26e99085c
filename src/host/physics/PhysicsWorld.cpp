#include "host/physics/PhysicsWorld.h"

#include <algorithm>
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
// contact on and off.
constexpr btScalar kContactEpsilon = btScalar(0.01);
constexpr btScalar kContactKeep = btScalar(0.04);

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
        body->dirty = true;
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

void PhysicsWorld::AddRigidbody(Rigidbody& rigidbody) {
    auto& slot = _dynamic[&rigidbody];
    if (slot) {
        return;
    }
    slot = std::make_unique<PhysicsBody>(*this, rigidbody.Object(), &rigidbody);
    rigidbody._body = slot.get();
    _bodies.push_back(slot.get());
    // Colliders below it that were static until now join this body.
    rigidbody.Object().Walk([&](SceneObject& o) {
        for (Collider* c : o.GetComponents<Collider>()) {
            if (c->_body && !c->_body->rigidbody) {
                EndContactsOf(*c);
                c->_body->dirty = true;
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
    std::erase(_bodies, &body);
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
        slot = std::make_unique<PhysicsBody>(*this, collider.Object(), nullptr);
        _bodies.push_back(slot.get());
    }
    return slot.get();
}

void PhysicsWorld::AddCollider(Collider& collider) {
    PhysicsBody* body = HomeOf(collider);
    body->dirty = true;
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
    if (!body->rigidbody && !body->body && body->triggers.empty()) {
        // A static body left with nothing goes at once: it is keyed by an object that may be
        // on its way out.
        std::erase(_bodies, body);
        _static.erase(body->owner);
    }
}

void PhysicsWorld::PhysicsChanged(Rigidbody& rigidbody) {
    if (rigidbody._body) {
        rigidbody._body->dirty = true;
    }
}

void PhysicsWorld::WakeBody(PhysicsBody& body) {
    if (body.body && body.IsDynamic()) {
        _rest.Untrack(*body.body);
        _rest.Track(*body.body);
        body.body->activate(true);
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
        c->_body = &body;
    }

    const btTransform frame = body.Frame();
    const glm::vec3 centerOfMass = body.rigidbody
                                       ? body.rigidbody->CenterOfMass() * body.owner->LossyScale()
                                       : glm::vec3(0.0f);
    body.builtScale = body.owner->LossyScale();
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
    for (size_t i = 0; i < _bodies.size(); ++i) {
        if (_bodies[i]->dirty) {
            Rebuild(*_bodies[i]);
        }
    }
    // Static bodies left with nothing go away.
    for (auto it = _static.begin(); it != _static.end();) {
        PhysicsBody& b = *it->second;
        if (!b.body && b.triggers.empty()) {
            std::erase(_bodies, &b);
            it = _static.erase(it);
        } else {
            ++it;
        }
    }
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
                body.dirty = true;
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
                    c->_body->dirty = true;
                }
            }
        }
    });
}

void PhysicsWorld::SyncFromBullet() {
    _syncing = true;
    const uint64_t step = _scene.Time().physicsSteps;
    for (PhysicsBody* b : _bodies) {
        // Resting bodies are skipped before their components are looked at.
        if (!b->body || !b->body->isActive() || !b->IsDynamic()) {
            continue;
        }
        const btTransform& t = b->body->getWorldTransform();
        const glm::quat rotation = ToGlm(t.getRotation());
        const glm::vec3 com = b->rigidbody->CenterOfMass() * b->owner->LossyScale();
        const glm::vec3 position = ToGlm(t.getOrigin()) - rotation * com;
        SceneObject& owner = *b->owner;
        const glm::vec3 fromPosition = owner.Position();
        const glm::quat fromRotation = owner.Rotation();
        owner.SetPose(position, rotation);
        owner.SetStepStart(fromPosition, fromRotation, step);
    }
    _syncing = false;
}

void PhysicsWorld::Step(float dt) {
    RebuildDirty();
    _world->stepSimulation(dt, 0, dt);
    _rest.Update(*_world, dt);
    SyncFromBullet();

    std::swap(_pairs, _oldPairs);
    std::swap(_points, _oldPoints);
    _pairs.clear();
    _points.Clear();
    std::set<std::pair<uint64_t, uint64_t>> triggers;
    std::map<std::pair<uint64_t, uint64_t>, std::pair<Collider*, Collider*>> triggerColliders;
    CollectContacts(triggers, triggerColliders);

    _reports.clear();
    const size_t found = _pairs.size();
    size_t now = 0;  // both lists are sorted: one walk finds the pairs that are gone
    for (const Pair& pair : _oldPairs) {
        while (now < found && _pairs[now].key < pair.key) {
            ++now;
        }
        if (now < found && _pairs[now].key == pair.key) {
            continue;
        }
        // Bullet drops a compound's child manifold at the slightest gap, as when the solver
        // lifts a landing piece a hair; a pair still within the keep distance goes on.
        if (StillClose(*pair.a, *pair.b)) {
            _pairs.push_back(Pair{pair.key, pair.a, pair.b, glm::vec3(0.0f), 0, 0});
        } else {
            _reports.push_back({Report::End, pair, true});
        }
    }
    if (_pairs.size() != found) {
        std::inplace_merge(_pairs.begin(), _pairs.begin() + static_cast<std::ptrdiff_t>(found),
                           _pairs.end(),
                           [](const Pair& x, const Pair& y) { return x.key < y.key; });
    }
    // Both lists are sorted: one walk tells continuing pairs from new ones.
    auto old = _oldPairs.begin();
    for (const Pair& pair : _pairs) {
        while (old != _oldPairs.end() && old->key < pair.key) {
            ++old;
        }
        const bool stays = old != _oldPairs.end() && old->key == pair.key;
        _reports.push_back({stays ? Report::Stay : Report::Begin, pair, false});
    }
    std::vector<std::pair<Collider*, Collider*>> entered;
    for (const auto& key : triggers) {
        if (!_triggerPairs.count(key)) {
            entered.push_back(triggerColliders[key]);
        }
    }
    _triggerPairs = std::move(triggers);

    // Handlers may disable colliders or destroy objects (colliders stay in memory until the
    // frame ends); a pair ended meanwhile is skipped. Only after a handler has ended contacts
    // can a pair be missing, so only then is each one looked up.
    const uint64_t endedBefore = _contactsEnded;
    for (size_t i = 0; i < _reports.size(); ++i) {
        const PendingReport& r = _reports[i];
        // The colliders a few reports ahead are scattered in memory: fetch them early.
        if (i + 4 < _reports.size()) {
            __builtin_prefetch(_reports[i + 4].pair.a);
            __builtin_prefetch(_reports[i + 4].pair.b);
        }
        if (r.kind != Report::End && _contactsEnded != endedBefore &&
            !FindPair(_pairs, r.pair.key)) {
            continue;
        }
        Deliver(r.kind, r.pair, r.old ? _oldPoints : _points, true, true);
    }
    for (auto& [trigger, other] : entered) {
        if (!_triggerPairs.count({trigger->Serial(), other->Serial()})) {
            continue;
        }
        SceneObject& owner = trigger->BodyOwner();
        for (size_t i = 0; i < owner.Components().size(); ++i) {
            Component* c = owner.Components()[i].get();
            if (c->IsAlive() && owner.ActiveInHierarchy()) {
                GuardedCall(c->Type().name, [c, o = other] { c->OnTriggerEnter(*o); });
            }
        }
    }
}

const PhysicsWorld::Pair* PhysicsWorld::FindPair(const std::vector<Pair>& pairs,
                                                 const PairKey& key) {
    auto it = std::lower_bound(pairs.begin(), pairs.end(), key,
                               [](const Pair& p, const PairKey& k) { return p.key < k; });
    return it != pairs.end() && it->key == key ? &*it : nullptr;
}

void PhysicsWorld::CollectContacts(
    std::set<std::pair<uint64_t, uint64_t>>& triggers,
    std::map<std::pair<uint64_t, uint64_t>, std::pair<Collider*, Collider*>>& triggerColliders) {
    _runs.clear();
    _impulses.clear();
    const int count = _dispatcher->getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* m = _dispatcher->getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) {
            continue;
        }
        auto* tagA = static_cast<const PhysicsBody::Tag*>(m->getBody0()->getUserPointer());
        auto* tagB = static_cast<const PhysicsBody::Tag*>(m->getBody1()->getUserPointer());
        if (!tagA || !tagB) {
            continue;
        }
        // Pairs where neither side moves keep stale impulses from before they slept.
        const bool resting = !m->getBody0()->isActive() && !m->getBody1()->isActive();
        for (int j = 0; j < points; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            if (pt.getDistance() > kContactKeep) {
                continue;
            }
            Collider* a = tagA->trigger ? tagA->trigger : tagA->body->ChildCollider(pt.m_index0);
            Collider* b = tagB->trigger ? tagB->trigger : tagB->body->ChildCollider(pt.m_index1);
            if (!a || !b || tagA->body == tagB->body) {
                continue;
            }
            // Serials from the bodies' own arrays: the colliders themselves stay out of the cache.
            const uint64_t sa = tagA->trigger ? a->Serial() : tagA->body->serials[pt.m_index0];
            const uint64_t sb = tagB->trigger ? b->Serial() : tagB->body->serials[pt.m_index1];
            if (pt.getDistance() > kContactEpsilon) {
                const bool ongoing =
                    tagA->trigger || tagB->trigger
                        ? _triggerPairs.count({sa, sb}) || _triggerPairs.count({sb, sa})
                        : FindPair(_oldPairs, PairKey{std::min(sa, sb), std::max(sa, sb)}) !=
                              nullptr;
                if (!ongoing) {
                    continue;
                }
            }
            if (tagA->trigger || tagB->trigger) {
                if (tagA->trigger && tagB->trigger) {
                    continue;  // triggers sense solid colliders only
                }
                if (tagA->trigger) {
                    triggers.insert({sa, sb});
                    triggerColliders[{sa, sb}] = {a, b};
                }
                if (tagB->trigger) {
                    triggers.insert({sb, sa});
                    triggerColliders[{sb, sa}] = {b, a};
                }
                continue;
            }
            const bool swap = sa > sb;
            const PairKey key{swap ? sb : sa, swap ? sa : sb};
            const auto at = static_cast<uint32_t>(_points.onA.size());
            if (_runs.empty() || !(_runs.back().key == key) || _runs.back().end != at) {
                _runs.push_back(Run{key, swap ? b : a, swap ? a : b,
                                    static_cast<uint32_t>(_runs.size()), at, at});
            }
            ++_runs.back().end;
            // Bullet's normal points from B to A; the impulse pushes A along it.
            const glm::vec3 normalOnA = ToGlm(pt.m_normalWorldOnB);
            const float distance = static_cast<float>(pt.getDistance());
            const ContactPoint seenByA{ToGlm(pt.getPositionWorldOnB()), normalOnA, distance};
            const ContactPoint seenByB{ToGlm(pt.getPositionWorldOnA()), -normalOnA, distance};
            const glm::vec3 impulse =
                resting ? glm::vec3(0.0f) : normalOnA * static_cast<float>(pt.getAppliedImpulse());
            _points.onA.push_back(swap ? seenByB : seenByA);
            _points.onB.push_back(swap ? seenByA : seenByB);
            _impulses.push_back(swap ? -impulse : impulse);
        }
    }
    // One pair per key in key order, its points in manifold order. A pair found in one run
    // (nearly all) uses the run's points where they are; one found in several gets copies of
    // them, one after another, at the end of the point arrays.
    std::sort(_runs.begin(), _runs.end(), [](const Run& x, const Run& y) {
        return x.key == y.key ? x.order < y.order : x.key < y.key;
    });
    for (size_t i = 0; i < _runs.size();) {
        size_t next = i + 1;
        while (next < _runs.size() && _runs[next].key == _runs[i].key) {
            ++next;
        }
        const Run& run = _runs[i];
        Pair pair{run.key, run.first, run.second, glm::vec3(0.0f), run.begin, run.end};
        if (next - i > 1) {
            pair.begin = pair.end = static_cast<uint32_t>(_points.onA.size());
        }
        for (size_t r = i; r < next; ++r) {
            for (uint32_t p = _runs[r].begin; p < _runs[r].end; ++p) {
                pair.impulseOnA += _impulses[p];
                if (next - i > 1) {
                    const ContactPoint onA = _points.onA[p], onB = _points.onB[p];
                    _points.onA.push_back(onA);
                    _points.onB.push_back(onB);
                    ++pair.end;
                }
            }
        }
        _pairs.push_back(pair);
        i = next;
    }
}

bool PhysicsWorld::StillClose(const Collider& a, const Collider& b) const {
    auto aabb = [](const Collider& c, btVector3& lo, btVector3& hi) {
        const PhysicsBody* body = c._body;
        if (!body || !body->body || !body->compound) {
            return false;
        }
        for (size_t i = 0; i < body->solids.size(); ++i) {
            if (body->solids[i] == &c) {
                const btTransform t = body->body->getWorldTransform() *
                                      body->compound->getChildTransform(static_cast<int>(i));
                body->compound->getChildShape(static_cast<int>(i))->getAabb(t, lo, hi);
                return true;
            }
        }
        return false;
    };
    btVector3 loA, hiA, loB, hiB;
    if (!aabb(a, loA, hiA) || !aabb(b, loB, hiB)) {
        return false;
    }
    // The shapes' boxes are padded (kShapeAabbPad); the keep distance is from the real shapes.
    const btVector3 keep(kContactKeep - 2 * kShapeAabbPad, kContactKeep - 2 * kShapeAabbPad,
                         kContactKeep - 2 * kShapeAabbPad);
    return TestAabbAgainstAabb2(loA - keep, hiA + keep, loB, hiB);
}

void PhysicsWorld::Deliver(Report kind, const Pair& pair, const Points& points, bool toA,
                           bool toB) {
    auto side = [&](Collider* self, Collider* other, glm::vec3 impulse,
                    const std::vector<ContactPoint>& seen) {
        if (!self->IsAlive() || !other->IsAlive()) {
            return;
        }
        if (_reportDepth == _collisions.size()) {
            _collisions.push_back(std::make_unique<Collision>());
        }
        Collision& c = *_collisions[_reportDepth];
        c.collider = self;
        c.other = other;
        c.otherBody = other->AttachedRigidbody();
        c.impulse = impulse;
        c.contacts.assign(seen.begin() + pair.begin, seen.begin() + pair.end);
        ++_reportDepth;
        Dispatch(self->BodyOwner(), kind, c);
        --_reportDepth;
    };
    if (toA) {
        side(pair.a, pair.b, pair.impulseOnA, points.onA);
    }
    if (toB) {
        side(pair.b, pair.a, -pair.impulseOnA, points.onB);
    }
}

void PhysicsWorld::Dispatch(SceneObject& owner, Report kind, const Collision& collision) {
    if (!owner.IsAlive() || !owner.ActiveInHierarchy()) {
        return;
    }
    for (size_t i = 0; i < owner.Components().size(); ++i) {
        Component* c = owner.Components()[i].get();
        if (!c->Type().contacts || !c->IsAlive()) {
            continue;
        }
        GuardedCall(c->Type().name, [&] {
            switch (kind) {
                case Report::Begin:
                    c->OnContactBegin(collision);
                    break;
                case Report::Stay:
                    c->OnContactStay(collision);
                    break;
                case Report::End:
                    c->OnContactEnd(collision);
                    break;
            }
        });
    }
}

void PhysicsWorld::EndContactsOf(Collider& collider) {
    ++_contactsEnded;
    const uint64_t serial = collider.Serial();
    std::vector<Pair> ended;
    std::erase_if(_pairs, [&](const Pair& p) {
        if (p.key.a == serial || p.key.b == serial) {
            ended.push_back(p);
            return true;
        }
        return false;
    });
    std::erase_if(_triggerPairs,
                  [&](const auto& p) { return p.first == serial || p.second == serial; });
    for (const Pair& pair : ended) {
        // What rested on it must notice that it is gone.
        for (Collider* c : {pair.a, pair.b}) {
            if (c != &collider && c->_body) {
                WakeBody(*c->_body);
            }
        }
        // A side that is being destroyed hears nothing more.
        Deliver(Report::End, pair, _points, !DestroyRequested(pair.a->Object()),
                !DestroyRequested(pair.b->Object()));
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
    for (const Pair& p : _pairs) {
        refs.colliders.push_back(p.a);
        refs.colliders.push_back(p.b);
    }
    return refs;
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
