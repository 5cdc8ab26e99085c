/*
 * Connects collider components to the physics world and builds their Bullet shapes. Enabling a
 * collider only marks its body dirty; the world calls MakeShape later, when it rebuilds that body,
 * and sets the back pointer `_body` then. Disabling or destroying takes effect at once and clears
 * `_body`, so the accessors here must cope with null. MakeShape gets the object's world scale and
 * bakes it into the shape, while `center` is left to the world, which places the shape.
 */
#include "host/physics/Collider.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>

#include <algorithm>
#include <cmath>

#include "host/data/FieldTraits.h"
#include "host/physics/PhysicsTuning.h"
#include "host/physics/PhysicsWorld.h"
#include "host/physics/Rigidbody.h"
#include "host/scene/Scene.h"

namespace host {

Collider::Collider() = default;

// A copy is a new collider: it gets its own serial when it first joins a world.
Collider::Collider(const Collider& other)
    : Component(other), isTrigger(other.isTrigger), center(other.center) {}

void Collider::OnEnable() {
    Scene().Physics().AddCollider(*this);
}

void Collider::OnDisable() {
    Scene().Physics().RemoveCollider(*this);
}

// After an earlier removal this one finds no live pairs and a null `_body`, so it changes nothing.
void Collider::OnDestroy() {
    // Disabled colliders are out of the world already; this also covers one that never was.
    Scene().Physics().RemoveCollider(*this);
}

void Collider::SetTrigger(bool trigger) {
    if (trigger == isTrigger) {
        return;
    }
    // Switching kind is leaving and entering again: contacts end, a trigger reports what is
    // already inside it.
    const bool live = IsActiveAndEnabled() && Object().Scene();
    // A collider outside the world just stores the flag, which is read when its body is built.
    if (live) {
        Scene().Physics().RemoveCollider(*this);
    }
    isTrigger = trigger;
    if (live) {
        // The collider stayed enabled, so the rebuild inside RemoveCollider gathered it under its
        // old kind; this marks the body dirty so that the next rebuild uses the new one.
        Scene().Physics().AddCollider(*this);
    }
}

// With no body yet there is nothing to redo, as the first build reads the current settings.
// Several changes before a step queue the body once.
void Collider::ShapeChanged() {
    if (_body) {
        _body->world.MarkDirty(*_body);
    }
}

Rigidbody* Collider::AttachedRigidbody() const {
    return _body ? _body->rigidbody : nullptr;
}

// A static body is owned by the collider's own object, so only a rigid body's collider can return
// a different object.
SceneObject& Collider::BodyOwner() const {
    return _body ? *_body->owner : Object();
}

namespace {
btVector3 Abs(const glm::vec3& v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}
}  // namespace

void BoxCollider::Describe(TypeBuilder<BoxCollider>& t) {
    t.Field("isTrigger", &BoxCollider::isTrigger)
        .Field("center", &BoxCollider::center, Range::Within(1e4))
        .Field("size", &BoxCollider::size, Range::Above(0, 1e4));
}

std::unique_ptr<btCollisionShape> BoxCollider::MakeShape(const glm::vec3& scale) const {
    btVector3 half = Abs(size * scale) * btScalar(0.5);
    // A zero size or scale on one axis still leaves a box 0.002 thick.
    half.setMax(btVector3(1e-3f, 1e-3f, 1e-3f));
    return std::make_unique<PaddedBoxShape>(half);
}

void SphereCollider::Describe(TypeBuilder<SphereCollider>& t) {
    t.Field("isTrigger", &SphereCollider::isTrigger)
        .Field("center", &SphereCollider::center, Range::Within(1e4))
        .Field("radius", &SphereCollider::radius, Range::Above(0, 1e4));
}

std::unique_ptr<btCollisionShape> SphereCollider::MakeShape(const glm::vec3& scale) const {
    const glm::vec3 s = glm::abs(scale);
    // A sphere cannot be stretched, so the largest axis wins: radius 0.5 at scale (1, -3, 2) gives
    // 1.5.
    const float r = std::fabs(radius) * std::max({s.x, s.y, s.z});
    return std::make_unique<PaddedSphereShape>(std::max(r, 1e-3f));
}

void MeshCollider::Describe(TypeBuilder<MeshCollider>& t) {
    t.Field("isTrigger", &MeshCollider::isTrigger)
        .Field("center", &MeshCollider::center, Range::Within(1e4))
        .Field("primitive", &MeshCollider::primitive)
        .Field("radius", &MeshCollider::radius, Range::Above(0, 1e4))
        .Field("height", &MeshCollider::height, Range::Above(0, 1e4))
        .Field("segments", &MeshCollider::segments, Range::From(3, 256))
        .Field("points", &MeshCollider::points);
}

std::vector<glm::vec3> MeshCollider::HullPoints() const {
    if (primitive.empty()) {
        return points;
    }
    std::vector<glm::vec3> hull;
    // At most 64 sides are generated, even though the field's range goes up to 256. Twelve sides
    // give 24 points for a cylinder and 13 for a cone.
    const int n = std::clamp(segments, 3, 64);
    const float h = height * 0.5f;
    for (int i = 0; i < n; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        const glm::vec3 rim{radius * std::cos(a), 0.0f, radius * std::sin(a)};
        hull.push_back(rim + glm::vec3(0, -h, 0));
        if (primitive == "cylinder") {
            hull.push_back(rim + glm::vec3(0, h, 0));
        }
    }
    if (primitive == "cone") {
        hull.emplace_back(0.0f, h, 0.0f);
    }
    return hull;
}

std::unique_ptr<btCollisionShape> MeshCollider::MakeShape(const glm::vec3& scale) const {
    auto hull = std::make_unique<PaddedHullShape>();
    for (const glm::vec3& p : HullPoints()) {
        // Signs are kept, so a negative scale mirrors the hull. Passing false puts off the bounds
        // update to the single recalcLocalAabb below.
        hull->addPoint(btVector3(p.x * scale.x, p.y * scale.y, p.z * scale.z), false);
    }
    if (hull->getNumPoints() == 0) {
        // Without any points the hull would have no vertex to answer Bullet's support queries
        // with.
        hull->addPoint(btVector3(0, 0, 0), false);
    }
    hull->recalcLocalAabb();
    hull->setMargin(btScalar(0.01));
    return hull;
}

}  // namespace host
