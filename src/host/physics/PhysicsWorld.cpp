/*
 * Mirrors a scene's rigid bodies and colliders into a Bullet world and carries the simulated poses
 * back. Colliders are grouped into PhysicsBody records, one for each registered rigid body and one
 * for each object holding static colliders. Changes mostly just queue a record in _dirty, and its
 * Bullet objects are later thrown away and built anew from the scene. A step rebuilds the queue,
 * runs Bullet, writes poses to the scene and then handles contacts, in that order. The tag set as
 * each Bullet object's user pointer leads queries and pose syncing back to the record and its
 * collider.
 */
#include "host/physics/PhysicsWorld.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

#include "host/physics/BulletMath.h"
#include "host/physics/Collider.h"
#include "host/physics/Rigidbody.h"
#include "host/scene/SceneObject.h"

namespace host {

namespace {
// Bullet asks kinematic bodies and triggers for their pose every step; they follow the
// scene objects.
class FollowObject : public btMotionState {
public:
    explicit FollowObject(std::function<btTransform()> pose) : _pose(std::move(pose)) {}
    void getWorldTransform(btTransform& t) const override { t = _pose(); }
    // Left empty because poses pass only from the scene to Bullet through this class.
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
    // Climbs from the collider's object to just below the owner. With the holder at local (2,0,0),
    // unrotated and unscaled, a center of (0,1,0) becomes (2,1,0); an owner scale of 3 then makes
    // it (6,3,0) before the centre of mass is taken off. That centre must therefore arrive already
    // scaled.
    for (const SceneObject* o = &holder; o && o != &owner; o = o->Parent()) {
        point = o->LocalPosition() + o->LocalRotation() * (o->LocalScale() * point);
        rotation = o->LocalRotation() * rotation;
    }
    return btTransform(ToBt(rotation), ToBt(owner.LossyScale() * point - centerOfMass));
}
// Every solid collider is round about the axis the body turns about (a sphere, or a cylinder
// lying along that axis), so the body can roll; an upright can on a body turning about z only
// tips, as a box does. A body free to turn about several axes rolls on colliders round about
// any axis of their own.
bool Rolls(const Rigidbody& rb, const std::vector<Collider*>& solids) {
    // Holds 1 for each axis the body may turn about, so the sum counts them: with x and y frozen
    // this is (0,0,1) and turns is 1.
    const glm::vec3 free(rb.freezeRotationX ? 0.0f : 1.0f, rb.freezeRotationY ? 0.0f : 1.0f,
                         rb.freezeRotationZ ? 0.0f : 1.0f);
    const float turns = free.x + free.y + free.z;
    if (turns == 0.0f) {
        return false;
    }
    return std::all_of(solids.begin(), solids.end(), [&](const Collider* c) {
        // With a single free axis, free is a unit vector in world space, and the inverse rotation
        // brings it into the collider's own frame for the test.
        return turns > 1.0f ? c->IsRound()
                            : c->IsRoundAbout(glm::inverse(c->Object().Rotation()) * free);
    });
}
}  // namespace

PhysicsWorld::PhysicsWorld(Scene& scene, const PhysicsTuning& tuning)
    : _scene(scene), _tuning(tuning), _rest(tuning) {
    _config = std::make_unique<btDefaultCollisionConfiguration>();
    _dispatcher = std::make_unique<btCollisionDispatcher>(_config.get());
    _broadphase = std::make_unique<btDbvtBroadphase>();
    _solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    // The world keeps raw pointers to the four parts made above, so they must exist first and
    // outlive it.
    _world = std::make_unique<btDiscreteDynamicsWorld>(_dispatcher.get(), _broadphase.get(),
                                                       _solver.get(), _config.get());
    ApplyWorldTuning(*_world, _tuning);
    // Every layer starts out colliding with every other, until SetLayerCollision clears bits.
    std::fill(std::begin(_layerRows), std::end(_layerRows), Layers::kAll);
    scene.SetFixedStepper(this);
    scene.AddTransformObserver(this);
}

PhysicsWorld::~PhysicsWorld() {
    // Unhooked first, so the scene no longer calls in while the bodies are being taken out of the
    // Bullet world.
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
    // Both rows are written to keep the table symmetric: turning off layers 3 and 5 clears bit 5
    // in row 3 and bit 3 in row 5.
    auto set = [&](int x, int y) {
        _layerRows[x] = collide ? (_layerRows[x] | (1u << y)) : (_layerRows[x] & ~(1u << y));
    };
    set(a, b);
    set(b, a);
    // Bullet gets a body's group and mask when the body is added to the world, so bodies already
    // there must be rebuilt to use the changed table.
    for (PhysicsBody* body : _bodies) {
        MarkDirty(*body);
    }
}

int PhysicsWorld::BodyGroup(const std::vector<Collider*>& colliders) const {
    uint32_t group = 0;
    for (const Collider* c : colliders) {
        group |= Layers::Mask(c->Object().Layer());
    }
    // Bits 2 and 5 together give 36. An empty list falls back to bit 0, because a group of zero
    // would match no mask at all.
    return static_cast<int>(group ? group : 1u);
}

// Joins the rows of all layers in the group. Bullet filters whole bodies, so a body spanning two
// layers meets whatever either of them may meet.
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
    // The flag keeps a waiting body from being queued again, so many changes between two steps
    // cost one rebuild.
    if (!body.dirty) {
        body.dirty = true;
        _dirty.push_back(&body);
    }
}

void PhysicsWorld::AddRigidbody(Rigidbody& rigidbody) {
    // The lookup creates an empty slot for a new rigid body; a filled one means it was added
    // before, and the call does nothing.
    auto& slot = _dynamic[&rigidbody];
    if (slot) {
        return;
    }
    // The order number is fixed at creation and later decides the sequence of rebuilds.
    slot = std::make_unique<PhysicsBody>(*this, rigidbody.Object(), &rigidbody, _bodyOrder++);
    rigidbody._body = slot.get();
    _bodies.push_back(slot.get());
    MarkDirty(*slot);
    // Colliders below it that were static until now join this body.
    rigidbody.Object().Walk([&](SceneObject& o) {
        for (Collider* c : o.GetComponents<Collider>()) {
            if (c->_body && !c->_body->rigidbody) {
                // The old static body is queued too: on rebuild GatherColliders finds the new
                // rigid body above the collider and lets it go. The static body has the lower
                // order number, so it releases the collider before the new body takes it in.
                _contacts.EndContactsOf(*c);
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
    // Copied, because ClearBullet empties the lists while the colliders are still needed below.
    std::vector<Collider*> members = body.solids;
    for (auto& t : body.triggers) {
        members.push_back(t.collider);
    }
    for (Collider* c : members) {
        _contacts.EndContactsOf(*c);
        c->_body = nullptr;
    }
    // The order matters: Bullet lets go first, then the raw pointers in _bodies and _dirty go, and
    // only then does the erase free the record. The rigid body's link must also be null before
    // AddCollider runs, or HomeOf would lead back to the freed body.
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

// Finds the body a collider belongs to: the nearest registered rigid body at or above its object,
// else a static body keyed by that object and made on demand. Several static colliders on one
// object therefore share one body.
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
    // Only queues the body; the collider's own _body link is set later, in Rebuild.
    MarkDirty(*HomeOf(collider));
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
    _contacts.EndContactsOf(collider);
    PhysicsBody* body = collider._body;
    collider._body = nullptr;
    // A collider added and removed again before any rebuild has no body yet, so Bullet holds
    // nothing of it.
    if (!body) {
        return;
    }
    // Gone from the body now, so a query before the next step does not find it.
    Rebuild(*body);
    // A static body left with nothing goes at once: it is keyed by an object that may be on
    // its way out.
    ForgetStaticIfEmpty(*body);
}

// Drops the raw pointers without freeing the record, so it must run before the owning map entry is
// erased.
void PhysicsWorld::Forget(PhysicsBody& body) {
    std::erase(_bodies, &body);
    std::erase(_dirty, &body);
}

void PhysicsWorld::ForgetStaticIfEmpty(PhysicsBody& body) {
    // Empty means no rigid body, no solid Bullet body and no triggers. The erase frees the record,
    // so callers must not touch the reference after this call.
    if (!body.rigidbody && !body.body && body.triggers.empty()) {
        Forget(body);
        _static.erase(body.owner);
    }
}

// Changed settings are not patched into the Bullet body but picked up by a full rebuild. A rigid
// body that is not registered has nothing to update.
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

// Lists the enabled colliders that make up a body, triggers included. A static body takes those on
// its own object alone, while a rigid body takes its whole subtree apart from branches that belong
// to another registered body.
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
        // The owner is exempt because it carries this very body's rigid body and would otherwise
        // end the search at once.
        if (&o != body.owner) {
            if (Rigidbody* rb = o.GetComponent<Rigidbody>(); rb && rb->_body) {
                return;  // another body's part
            }
        }
        // An inactive object cuts off its whole branch, as nothing below it can be active either.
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

// Takes the Bullet side of a record apart but keeps the record itself, so Rebuild can fill it
// again. Bodies leave the world before they are destroyed, and each is destroyed before the motion
// state and shapes it points to.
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

// Replaces all Bullet objects of a body with new ones read from the scene. Pointers to the old
// shapes or bodies are invalid afterwards, and only the motion of a moving body is carried over.
void PhysicsWorld::Rebuild(PhysicsBody& body) {
    body.dirty = false;
    body.build = ++_builds;
    btVector3 velocity(0, 0, 0), angular(0, 0, 0);
    // Read before ClearBullet destroys the body. A body that was static or kinematic until now
    // starts from rest.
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
        // A null link is a collider joining its first body and needs no rehoming; only one that
        // comes straight from another body does.
        if (c->_body && c->_body != &body) {
            c->_body = &body;
            _contacts.Rehome(*c);  // moved to another body (its object was reparented)
        }
        c->_body = &body;
    }

    const btTransform frame = body.Frame();
    // Scaled like the shapes: a centre of (0,0.5,0) on an owner of scale 2 becomes (0,1,0).
    const glm::vec3 centerOfMass = body.rigidbody
                                       ? body.rigidbody->CenterOfMass() * body.owner->LossyScale()
                                       : glm::vec3(0.0f);
    // Both are kept for later: OnTransformChanged compares the scale to detect a needed rebuild,
    // and SyncFromBullet uses the centre to get from Bullet's origin back to the object's.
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
        // A compound is used even for one solid, so child i always corresponds to solids[i].
        // MeasureGap relies on that match.
        body.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(solids.size()));
        for (Collider* c : solids) {
            const SceneObject& o = c->Object();
            const glm::vec3 scale = o.LossyScale();
            auto shape = c->MakeShape(scale);
            body.compound->addChildShape(PoseInBody(*body.owner, o, c->center, centerOfMass),
                                         shape.get());
            // The compound stores only a raw pointer, so the body's list owns the shape and must
            // live as long as the compound.
            body.shapes.push_back(std::move(shape));
        }
        body.solids = solids;
        for (const Collider* c : solids) {
            body.serials.push_back(c->Serial());
        }

        const Rigidbody* rb = body.rigidbody;
        const bool dynamic = body.IsDynamic();
        // Bullet takes a mass of zero to mean immovable, so a dynamic body gets at least 0.001,
        // even if its mass is set to 0.
        const btScalar mass = dynamic ? btScalar(std::max(rb->mass, 1e-3f)) : btScalar(0);
        btVector3 inertia(0, 0, 0);
        if (dynamic) {
            body.compound->calculateLocalInertia(mass, inertia);
        }
        // Bodies that Bullet moves have no motion state: SyncFromBullet reads the body itself,
        // and Bullet then skips interpolating a pose for every active body each step.
        if (rb && rb->isKinematic) {
            // The captured pointer stays valid because records are held by unique_ptr and never
            // move, and the motion state dies with its record.
            PhysicsBody* self = &body;
            body.motion = std::make_unique<FollowObject>([self] { return self->Frame(); });
        }
        btRigidBody::btRigidBodyConstructionInfo info(mass, body.motion.get(), body.compound.get(),
                                                      inertia);
        // Without a motion state Bullet starts the body from this pose, so static and dynamic
        // bodies depend on it.
        info.m_startWorldTransform = frame;
        body.body = std::make_unique<btRigidBody>(info);
        btRigidBody& bt = *body.body;
        bt.setUserPointer(&body.tag);
        // A new body takes part in the next step; kinematic bodies move whenever their object
        // does.
        bt.setUserIndex2(rb && rb->isKinematic ? PhysicsBody::kAlwaysAwake
                                               : static_cast<int>(_step + 1));
        bt.setFriction(_tuning.friction);
        bt.setRollingFriction(_tuning.staticRollingFriction);
        bt.setRestitution(_tuning.restitution);
        if (dynamic) {
            ApplyBodyTuning(bt, _tuning, Rolls(*rb, solids));
            // A negative value means not set and leaves the friction given above. Zero is a real
            // setting and makes the body frictionless; restitution works the same way.
            if (rb->friction >= 0) {
                bt.setFriction(rb->friction);
            }
            if (rb->restitution >= 0) {
                bt.setRestitution(rb->restitution);
            }
            // A factor of 0 stops motion along that axis and 1 leaves it free; the angular factors
            // match the axes that Rolls counts.
            bt.setLinearFactor(btVector3(rb->freezePositionX ? 0 : 1, rb->freezePositionY ? 0 : 1,
                                         rb->freezePositionZ ? 0 : 1));
            bt.setAngularFactor(btVector3(rb->freezeRotationX ? 0 : 1, rb->freezeRotationY ? 0 : 1,
                                          rb->freezeRotationZ ? 0 : 1));
            bt.setLinearVelocity(velocity);
            bt.setAngularVelocity(angular);
        } else if (rb) {
            // Has to be set before addRigidBody, which looks at these flags to decide how the
            // world treats the body.
            bt.setCollisionFlags(bt.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            bt.setActivationState(DISABLE_DEACTIVATION);
        }
        _world->addRigidBody(&bt, group, mask);
        if (dynamic) {
            // Adding a body gives it the world's gravity, so clearing it any earlier would be
            // undone.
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
        // Each trigger becomes a Bullet body of its own, outside the compound, so it adds nothing
        // to the solid body's mass or inertia.
        t.shape = c->MakeShape(c->Object().LossyScale());
        // Goes through a reference that can turn null instead of a raw pointer, so a collider that
        // is gone yields the identity pose.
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
        // Allocated separately so that its address, held by Bullet as the user pointer, survives
        // moving t into the vector.
        t.tag = std::make_unique<PhysicsBody::Tag>(PhysicsBody::Tag{&body, c});
        t.body->setUserPointer(t.tag.get());
        t.body->setUserIndex2(PhysicsBody::kAlwaysAwake);
        // Kinematic makes it follow its collider; without contact response its contacts are still
        // found but push nothing.
        t.body->setCollisionFlags(t.body->getCollisionFlags() |
                                  btCollisionObject::CF_KINEMATIC_OBJECT |
                                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
        t.body->setActivationState(DISABLE_DEACTIVATION);
        // Filtered by the trigger's own layer alone, unlike the solid body, whose group joins the
        // layers of all its colliders. A zero mask falls back to bit 0, as in BodyGroup.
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
        // RemoveCollider rebuilds a body at once and leaves its entry here with the flag cleared.
        // If the body is marked again later it stands here twice, and the second entry is skipped.
        if (!body.dirty) {
            ++i;
            continue;
        }
        Rebuild(body);
        // A static body left with nothing goes, and with it its entry here.
        const size_t queued = _dirty.size();
        ForgetStaticIfEmpty(body);
        // When the entry was erased the next one has slid into position i, so the index moves on
        // only if the size is unchanged.
        if (_dirty.size() == queued) {
            ++i;
        }
    }
    _dirty.clear();
}

void PhysicsWorld::OnTransformChanged(SceneObject& object) {
    // SyncFromBullet moves objects itself; reacting to those moves would write the poses back and
    // wake each body again.
    if (_syncing || _bodies.empty()) {
        return;
    }
    // Bodies at or under the moved object follow it; a moved collider child rebuilds its body.
    object.Walk([&](SceneObject& o) {
        if (Rigidbody* rb = o.GetComponent<Rigidbody>(); rb && rb->_body) {
            PhysicsBody& body = *rb->_body;
            // Scale is baked into the shapes, so a change needs a rebuild, whereas a pure move
            // does not.
            if (body.builtScale != o.LossyScale()) {
                MarkDirty(body);
            }
            // A dynamic body is put straight at its new pose and keeps its velocity. The
            // interpolation pose is set as well so the two agree, and the box is refreshed so the
            // broadphase finds the body there. A kinematic body needs none of this, as its motion
            // state asks for the pose.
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
                // A static body's pose is fixed when it is built, so it is rebuilt even if the
                // collider sits on its owner. Under a rigid body only a collider on a child object
                // has changed its place in the compound.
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
    const int count = moving.size();
    for (int i = 0; i < count; ++i) {
        // The bodies and their objects lie scattered in memory: an awake body's are fetched a
        // few bodies early, its body first, then the object and rigid body it names.
        if (i + 8 < count && moving[i + 8]->isActive()) {
            const char* ahead = static_cast<const char*>(moving[i + 8]->getUserPointer());
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
        }
        if (i + 4 < count && moving[i + 4]->isActive()) {
            if (const auto* ahead =
                    static_cast<const PhysicsBody::Tag*>(moving[i + 4]->getUserPointer())) {
                ahead->body->owner->PrefetchPose();
                if (const Rigidbody* rb = ahead->body->rigidbody) {
                    __builtin_prefetch(&rb->isKinematic);
                }
            }
        }
        btRigidBody* bt = moving[i];
        if (!bt->isActive()) {
            continue;
        }
        // Marks the body as awake in this step, before the checks below, so kinematic bodies in
        // the list are stamped too.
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
        // Read before SetPose overwrites them, as SetStepStart needs the pose the step began from.
        const glm::vec3 fromPosition = owner.Position();
        const glm::quat fromRotation = owner.Rotation();
        owner.SetPose(position, rotation);
        owner.SetStepStart(fromPosition, fromRotation, step);
    }
    _syncing = false;
}

void PhysicsWorld::Step(float dt) {
    // Raised first, so bodies stamped with _step + 1 since the last step now carry the current
    // number.
    ++_step;
    _contacts.Compact();
    RebuildDirty();
    // Zero substeps makes Bullet advance by dt in one go, without gathering leftover time of its
    // own.
    _world->stepSimulation(dt, 0, dt);
    _rest.Update(*_world, dt);
    // Poses are written back before contacts are collected and delivered, so both find the objects
    // where the step left them.
    SyncFromBullet();
    _contacts.Collect(*_dispatcher);
    _contacts.Deliver();
}

float PhysicsWorld::ShapeDistance(const Collider& a, const Collider& b) const {
    return MeasureGap(a, b).distance;
}

PhysicsWorld::ShapeGap PhysicsWorld::MeasureGap(const Collider& a, const Collider& b) const {
    struct Placed {
        const btConvexShape* shape = nullptr;
        btTransform pose;
        const btRigidBody* body = nullptr;
    };
    // Finds the collider's convex shape and world pose by its index in the compound. It fails for
    // a trigger, a collider not built into a body yet and a shape that is not convex, and
    // MeasureGap then returns its default gap.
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
            out.body = body->body.get();
            return true;
        }
        return false;
    };
    ShapeGap gap;
    Placed pa, pb;
    if (!place(a, pa) || !place(b, pb)) {
        return gap;
    }
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver penetration;
    btGjkPairDetector gjk(pa.shape, pb.shape, &simplex, &penetration);
    btGjkPairDetector::ClosestPointInput input;
    input.m_transformA = pa.pose;
    input.m_transformB = pb.pose;
    btPointCollector closest;
    gjk.getClosestPoints(input, closest, nullptr);
    // The simplex's closest points are blends of the cores' own support points, so they lie in
    // the cores whatever the search ended on (Bullet works about the midpoint of the origins).
    if (simplex.numVertices() > 0 && simplex.m_cachedValidClosest && !pa.shape->isConvex2d() &&
        !pb.shape->isConvex2d()) {
        // Bullet moves both shapes by the midpoint of their origins before searching, so it is
        // added back: with origins at x = 0 and x = 10 it is 5, and a cached point at x = -4 lies
        // at x = 1 in the world.
        const btVector3 offset = (pa.pose.getOrigin() + pb.pose.getOrigin()) * btScalar(0.5);
        gap.cores = true;
        // Stored in the frame of the whole body, not of the single collider, so the point stays
        // meaningful as the body moves.
        gap.coreA = pa.body->getWorldTransform().invXform(simplex.m_cachedP1 + offset);
        gap.coreB = pb.body->getWorldTransform().invXform(simplex.m_cachedP2 + offset);
        // The cores are the shapes without their margins, so the surfaces are closer together than
        // the core points by this sum.
        gap.margins = pa.shape->getMargin() + pb.shape->getMargin();
    }
    if (closest.m_hasResult) {
        // Negative when the shapes overlap, giving the depth.
        gap.distance = static_cast<float>(closest.m_distance);
        return gap;
    }
    // No answer (a degenerate overlap): their boxes, without the pad, tell whether they meet.
    btVector3 loA, hiA, loB, hiB;
    pa.shape->getAabb(pa.pose, loA, hiA);
    pb.shape->getAabb(pb.pose, loB, hiB);
    const btVector3 pad(kShapeAabbPad, kShapeAabbPad, kShapeAabbPad);
    // This fallback only tells meeting from not meeting: it gives 0 or kNoDistance, never a
    // measured gap.
    gap.distance =
        TestAabbAgainstAabb2(loA + pad, hiA - pad, loB + pad, hiB - pad) ? 0.0f : kNoDistance;
    return gap;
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
    _contacts.AddReferences(refs.colliders, refs.owners);
    return refs;
}

// Returns the nearest solid collider between the two points on the wanted layers. It is const and
// does not rebuild queued bodies, so it sees them as last built.
std::optional<PhysicsWorld::RayHit> PhysicsWorld::RayCast(const glm::vec3& from,
                                                          const glm::vec3& to,
                                                          uint32_t layerMask) const {
    struct Callback : btCollisionWorld::ClosestRayResultCallback {
        Callback(const btVector3& a, const btVector3& b) : ClosestRayResultCallback(a, b) {}
        uint32_t layers = Layers::kAll;
        Collider* collider = nullptr;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            // Triggers have no contact response and are passed over here, so a ray goes through
            // them.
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
            // Layers are checked per collider because a body's group may join several. Returning
            // the present fraction leaves the search range as it was, so an unwanted collider does
            // not hide one behind it.
            if (!c || !(Layers::Mask(c->Object().Layer()) & layers)) {
                return m_closestHitFraction;
            }
            collider = c;
            return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
        }
    } callback(ToBt(from), ToBt(to));
    callback.layers = layerMask;
    // All bits set, so Bullet's group test lets bodies through and the layer test above decides.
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
    // The contact test picks its candidates by their broadphase boxes, so these must be up to date
    // first.
    _world->updateAabbs();
    // A radius of zero or less becomes 0.0001, which makes the query nearly a point test.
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
            // The probe is never given a user pointer, so the side lacking one is the probe and
            // the hit is on the other.
            if (!a->getCollisionObject()->getUserPointer()) {
                other = b;
                index = indexB;
            }
            auto* tag =
                static_cast<const PhysicsBody::Tag*>(other->getCollisionObject()->getUserPointer());
            // Bullet also reports points that are close but still apart; a positive distance is
            // such a gap and does not count as overlap.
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
    // Sorting by serial makes the result independent of memory addresses and puts repeats side by
    // side, since one collider can give several contact points. Hits with serials 7, 3, 7 come out
    // as 3, 7.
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
