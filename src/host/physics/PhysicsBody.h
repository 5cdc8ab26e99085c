#pragma once

#include <btBulletDynamicsCommon.h>

#include <climits>
#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

namespace host {

class Collider;
class Rigidbody;
class SceneObject;
class PhysicsWorld;

// One Bullet body: the solid colliders of a rigid body (or the static colliders of one
// object) as a compound, plus one contact-free volume per trigger collider.
class alignas(64) PhysicsBody {
public:
    struct Tag {
        PhysicsBody* body;
        Collider* trigger;  // null for the solid compound
    };

    // The awake mark (a Bullet object's user index 2) of bodies that never rest: kinematic
    // bodies and trigger volumes move with their objects, so Bullet reads their manifolds
    // every step.
    static constexpr int kAlwaysAwake = INT_MAX;
    // Not awake after step - 1 nor after step (by its awake mark, the last step after which it
    // was awake): Bullet neither read nor solved its manifolds in the step, so a pair of two
    // such bodies is as it was.
    static bool StillThrough(const btCollisionObject* o, uint32_t step) {
        const int mark = o->getUserIndex2();
        return mark != kAlwaysAwake && static_cast<int64_t>(mark) + 2 <= static_cast<int64_t>(step);
    }

    PhysicsBody(PhysicsWorld& world, SceneObject& owner, Rigidbody* rigidbody, uint64_t order)
        : owner(&owner), rigidbody(rigidbody), world(world), order(order) {}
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

    // What the step reads of every moving body and touching pair comes first, in two cache
    // lines: the tag and the child tables for the contacts, then what a pose is written with.
    Tag tag{this, nullptr};
    std::vector<Collider*> solids;  // compound child index -> collider
    std::vector<uint64_t> serials;  // compound child index -> collider serial
    SceneObject* owner;
    Rigidbody* rigidbody;          // null for a static body
    glm::vec3 centerOfMass{0.0f};  // from the body's origin, at builtScale
    uint32_t build = 0;            // which of the world's rebuilds made its present Bullet body

    PhysicsWorld& world;
    uint64_t order;      // creation order: dirty bodies are rebuilt in it
    bool dirty = false;  // queued for a rebuild before the next step (PhysicsWorld::MarkDirty)
    glm::vec3 builtScale{1.0f};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btMotionState> motion;
    std::unique_ptr<btRigidBody> body;  // null while it has no solid collider

    struct Trigger {
        Collider* collider;
        std::unique_ptr<btCollisionShape> shape;
        std::unique_ptr<btMotionState> motion;
        std::unique_ptr<btRigidBody> body;
        std::unique_ptr<Tag> tag;
    };
    std::vector<Trigger> triggers;
};

// The object or one above it is to be destroyed at the end of this frame.
bool DestroyRequested(const SceneObject& o);

}  // namespace host
