#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "host/physics/Collision.h"
#include "host/physics/ContactTracker.h"
#include "host/physics/PhysicsBody.h"
#include "host/physics/PhysicsTuning.h"
#include "host/scene/Layers.h"
#include "host/scene/Ref.h"
#include "host/scene/Scene.h"

namespace host {

class Collider;
class Rigidbody;
class SceneObject;
class PhysicsWorld;

// The scene's rigid-body physics on Bullet: steps the world at the scene's fixed step, keeps
// bodies (PhysicsBody) and transforms in step both ways, answers queries, and leaves the
// contact reports to its ContactTracker.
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
    // ShapeDistance, and where it tells them, a point of each shape's core (the shape less its
    // collision margin) in its Bullet body's frame, and the two margins: wherever the bodies
    // move, the shapes are no further apart than those two points less the margins.
    struct ShapeGap {
        float distance = kNoDistance;
        bool cores = false;
        btVector3 coreA{0, 0, 0}, coreB{0, 0, 0};
        btScalar margins = 0;
    };
    ShapeGap MeasureGap(const Collider& a, const Collider& b) const;

    btDiscreteDynamicsWorld& Bullet() { return *_world; }
    const PhysicsTuning& Tuning() const { return _tuning; }
    size_t BodyCount() const { return _bodies.size(); }
    // Contacts after the last step (collider pairs), for tests and tools.
    size_t ContactPairCount() const { return _contacts.PairCount(); }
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
    void Rebuild(PhysicsBody& body);
    void RebuildDirty();
    void ClearBullet(PhysicsBody& body);
    void Forget(PhysicsBody& body);  // out of the body lists; the caller frees it
    void ForgetStaticIfEmpty(PhysicsBody& body);
    std::vector<Collider*> GatherColliders(const PhysicsBody& body) const;
    PhysicsBody* HomeOf(Collider& collider);
    void SyncFromBullet();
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
    uint32_t _builds = 0;  // Rebuild calls: a body's mark of its present Bullet body
    // Collider serials of this world, in the order colliders first joined it: they order the
    // contact reports.
    uint64_t _nextSerial = 0;
    // Steps taken; a body's Bullet object carries (user index 2) the last step after which it
    // was awake, so a pair of bodies still through a whole step is known without its manifold.
    uint32_t _step = 1;

    ContactTracker _contacts{*this, _scene, _step};
    uint32_t _layerRows[32];
    bool _syncing = false;
};

}  // namespace host
