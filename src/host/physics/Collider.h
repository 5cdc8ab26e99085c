#pragma once

#include <btBulletCollisionCommon.h>

#include <cmath>
#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "host/scene/Component.h"

namespace host {

class PhysicsBody;
class Rigidbody;
template <class T>
class TypeBuilder;

// A collision shape on a scene object. Colliders on a rigid body's object and its children
// (down to another body) form that body; colliders with no body above them are static.
// A disabled collider takes no part in physics. A trigger collider reports what enters it
// and pushes nothing.
class Collider : public Component {
public:
    bool isTrigger = false;
    glm::vec3 center{0.0f};  // in the collider object's local space

    void SetTrigger(bool trigger);
    bool IsTrigger() const { return isTrigger; }
    // The rigid body this collider belongs to; null for a static collider.
    Rigidbody* AttachedRigidbody() const;
    // The object whose components hear this collider's reports.
    SceneObject& BodyOwner() const;
    // Orders this collider's contact reports among the world's: colliders are numbered in
    // the order they first join their scene's physics world (0 before that).
    uint64_t Serial() const { return _serial; }

    // Bullet shape of this collider, with the given world scale applied.
    virtual std::unique_ptr<btCollisionShape> MakeShape(const glm::vec3& scale) const = 0;
    // Round shapes roll: a body made only of shapes round about the axes it turns about gets
    // the tuning's round rolling friction. IsRoundAbout: round about that axis (unit, in the
    // collider object's space); IsRound: round about an axis of its own.
    virtual bool IsRound() const { return false; }
    virtual bool IsRoundAbout(const glm::vec3&) const { return false; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    Collider();
    Collider(const Collider& other);
    // Shape settings changed: the body rebuilds its shape before the next step.
    void ShapeChanged();

private:
    friend class PhysicsWorld;
    friend class ContactTracker;
    uint64_t _serial = 0;
    PhysicsBody* _body = nullptr;  // set by the world while the collider is part of a body
};

class BoxCollider : public Collider {
public:
    glm::vec3 size{1.0f};
    static void Describe(TypeBuilder<BoxCollider>& t);
    void SetSize(const glm::vec3& s) {
        size = s;
        ShapeChanged();
    }
    std::unique_ptr<btCollisionShape> MakeShape(const glm::vec3& scale) const override;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    static void Describe(TypeBuilder<SphereCollider>& t);
    void SetRadius(float r) {
        radius = r;
        ShapeChanged();
    }
    std::unique_ptr<btCollisionShape> MakeShape(const glm::vec3& scale) const override;
    bool IsRound() const override { return true; }
    bool IsRoundAbout(const glm::vec3&) const override { return true; }
};

// A convex hull of points, or of a generated primitive: "cylinder" (axis y, `radius` and
// `height`, `segments` sides) or "cone" (apex up).
class MeshCollider : public Collider {
public:
    std::string primitive;  // "", "cylinder" or "cone"
    float radius = 0.5f;
    float height = 1.0f;
    int32_t segments = 12;
    std::vector<glm::vec3> points;
    static void Describe(TypeBuilder<MeshCollider>& t);
    std::unique_ptr<btCollisionShape> MakeShape(const glm::vec3& scale) const override;
    bool IsRound() const override { return primitive == "cylinder"; }
    // A cylinder rolls about its own axis only: turned about any other it tips like a box.
    bool IsRoundAbout(const glm::vec3& axis) const override {
        return IsRound() && std::abs(axis.y) > 0.999f;
    }
    std::vector<glm::vec3> HullPoints() const;
};

}  // namespace host
