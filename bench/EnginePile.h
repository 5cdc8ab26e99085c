#pragma once

// The pile's pieces as engine scene objects (host::Rigidbody plus colliders, compounds as child
// collider objects), and the same pieces as raw Bullet shapes built the way the engine builds
// them. Header-only, shared by tests/host/PileSleepTest.cpp and bench/bench_physics.cpp.

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "PileScenario.h"
#include "host/physics/Collider.h"
#include "host/physics/Rigidbody.h"
#include "host/scene/SceneObject.h"
#include "host/testing/HeadlessContext.h"

namespace pile {

enum class PartShape { Box, Sphere, Cylinder };

// One collider of a piece, in the piece's local frame. Cylinders have their axis along the
// part's local y; `angleZ`/`angleX` turn the part inside the piece.
struct Part {
    PartShape shape = PartShape::Box;
    glm::vec3 size{1.0f};  // box: full extents; cylinder: (2r, height, 2r); sphere: (2r)
    glm::vec3 offset{0.0f};
    float angleX = 0;
    float angleZ = 0;
    int segments = 12;
};

struct PieceRecipe {
    PieceKind kind = PieceKind::Box;
    std::vector<Part> parts;  // the first sits on the body object, the rest on children
    float mass = 1;
    glm::vec3 centerOfMass{0.0f};
    float radius = 0.5f;  // bounding sphere about the body origin
};

inline glm::quat PartRotation(const Part& p) {
    return glm::angleAxis(p.angleZ, glm::vec3(0, 0, 1)) *
           glm::angleAxis(p.angleX, glm::vec3(1, 0, 0));
}

inline float PartVolume(const Part& p) {
    const float box = p.size.x * p.size.y * p.size.z;
    switch (p.shape) {
        case PartShape::Sphere:
            return box * float(SIMD_PI / 6.0);
        case PartShape::Cylinder:
            return box * float(SIMD_PI / 4.0);
        case PartShape::Box:
            break;
    }
    return box;
}

// Rolls in the plane: made only of parts round about z, the one axis a piece turns about
// (spheres, and cylinders turned to lie along z), as the engine judges its colliders.
inline bool IsRound(const PieceRecipe& recipe) {
    return std::all_of(recipe.parts.begin(), recipe.parts.end(), [](const Part& p) {
        if (p.shape == PartShape::Sphere) {
            return true;
        }
        const glm::vec3 axis = PartRotation(p) * glm::vec3(0, 1, 0);
        return p.shape == PartShape::Cylinder && std::abs(axis.z) > 0.999f;
    });
}

// Draws one piece. Every draw is its own statement, so the order is fixed on every compiler.
inline PieceRecipe DrawPiece(Rng& rng) {
    PieceRecipe s;
    s.kind = static_cast<PieceKind>(rng.Index(static_cast<int>(PieceKind::Count)));
    auto range = [&](float lo, float hi) { return rng.Range(lo, hi); };
    switch (s.kind) {
        case PieceKind::Box: {
            const float x = range(0.3f, 1.2f), y = range(0.3f, 1.2f), z = range(0.3f, 1.0f);
            s.parts.push_back({PartShape::Box, {x, y, z}});
            break;
        }
        case PieceKind::Sphere: {
            const float d = range(0.3f, 0.9f);
            s.parts.push_back({PartShape::Sphere, glm::vec3(d)});
            break;
        }
        case PieceKind::LyingCylinder: {
            const float d = range(0.3f, 0.9f), h = range(0.3f, 1.0f);
            Part p{PartShape::Cylinder, {d, h, d}};
            p.angleX = float(SIMD_HALF_PI);  // axis along z: rolls in the plane
            s.parts.push_back(p);
            break;
        }
        case PieceKind::UprightCylinder: {
            const float d = range(0.3f, 0.9f), h = range(0.3f, 1.2f);
            s.parts.push_back({PartShape::Cylinder, {d, h, d}});
            break;
        }
        case PieceKind::BoxWithHandle: {
            const float x = range(0.6f, 1.1f), y = range(0.4f, 0.8f), z = range(0.4f, 0.8f);
            const float hr = range(0.05f, 0.08f);
            s.parts.push_back({PartShape::Box, {x, y, z}});
            Part handle{PartShape::Cylinder, {2 * hr, x * 0.6f, 2 * hr}};
            handle.offset = {0, y * 0.5f + hr, 0};
            handle.angleZ = float(SIMD_HALF_PI);  // lies along x on top of the box
            s.parts.push_back(handle);
            break;
        }
        case PieceKind::LShape: {
            const float t = range(0.12f, 0.2f), a = range(0.3f, 0.6f), b = range(0.25f, 0.5f),
                        d = range(0.15f, 0.4f);
            s.parts.push_back({PartShape::Box, {2 * a, 2 * t, 2 * d}});
            Part arm{PartShape::Box, {2 * t, 2 * b, 2 * d}};
            arm.offset = {-a + t, t + b, 0};
            s.parts.push_back(arm);
            break;
        }
        case PieceKind::Count:
            break;
    }
    float volume = 0;
    glm::vec3 centre(0.0f);
    for (const Part& p : s.parts) {
        volume += PartVolume(p);
        centre += p.offset * PartVolume(p);
    }
    s.centerOfMass = centre / volume;
    s.mass = std::clamp(volume * 3.0f, 0.5f, 3.0f);
    s.radius = 0;
    for (const Part& p : s.parts) {
        s.radius = std::max(s.radius, glm::length(p.offset) + 0.5f * glm::length(p.size));
    }
    return s;
}

// The piece as a scene object: a rigid body locked to the z = 0 plane, the first collider on
// the body object and the others on child objects.
inline host::SceneObject& SpawnPiece(host::HeadlessContext& ctx, const PieceRecipe& recipe,
                                     const std::string& name, const glm::vec3& at, float angle) {
    host::SceneObject& root = ctx.Create(name);
    root.SetPose(at, glm::angleAxis(angle, glm::vec3(0, 0, 1)));
    auto& rb = root.AddComponent<host::Rigidbody>();
    rb.mass = recipe.mass;
    rb.freezePositionZ = rb.freezeRotationX = rb.freezeRotationY = true;
    rb.SetCenterOfMass(recipe.centerOfMass);
    for (size_t i = 0; i < recipe.parts.size(); ++i) {
        const Part& p = recipe.parts[i];
        host::SceneObject* holder = &root;
        const bool turned = p.angleX != 0 || p.angleZ != 0;
        if (i > 0 || turned || p.offset != glm::vec3(0.0f)) {
            holder = &ctx.Create(name + "/" + std::to_string(i), &root);
            holder->SetLocalPosition(p.offset);
            holder->SetLocalRotation(PartRotation(p));
        }
        switch (p.shape) {
            case PartShape::Box:
                holder->AddComponent<host::BoxCollider>().SetSize(p.size);
                break;
            case PartShape::Sphere:
                holder->AddComponent<host::SphereCollider>().SetRadius(0.5f * p.size.x);
                break;
            case PartShape::Cylinder: {
                auto& mesh = holder->AddComponent<host::MeshCollider>();
                mesh.primitive = "cylinder";
                mesh.radius = 0.5f * p.size.x;
                mesh.height = p.size.y;
                mesh.segments = p.segments;
                break;
            }
        }
    }
    return root;
}

// World-space points that bound a part exactly (sphere: its centre, with `inflate` its radius).
inline void PartPoints(const Part& p, const glm::mat4& partToWorld, std::vector<glm::vec3>& out,
                       float& inflate) {
    const glm::vec3 h = p.size * 0.5f;
    inflate = 0;
    switch (p.shape) {
        case PartShape::Sphere:
            out.push_back(glm::vec3(partToWorld[3]));
            inflate = h.x;
            return;
        case PartShape::Box:
            for (int i = 0; i < 8; ++i) {
                const glm::vec3 c((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
                out.push_back(glm::vec3(partToWorld * glm::vec4(c, 1)));
            }
            return;
        case PartShape::Cylinder:
            for (int i = 0; i < p.segments; ++i) {
                const float a = 6.2831853f * float(i) / float(p.segments);
                for (float y : {-h.y, h.y}) {
                    const glm::vec3 c(h.x * std::cos(a), y, h.x * std::sin(a));
                    out.push_back(glm::vec3(partToWorld * glm::vec4(c, 1)));
                }
            }
            return;
    }
}

struct Bounds {
    glm::vec3 lo{std::numeric_limits<float>::max()};
    glm::vec3 hi{-std::numeric_limits<float>::max()};
};

// Exact bounds of the piece's solid shapes (no collision margin), placed by `toWorld`.
inline Bounds PieceBounds(const PieceRecipe& recipe, const glm::mat4& toWorld) {
    Bounds b;
    std::vector<glm::vec3> points;
    for (const Part& p : recipe.parts) {
        glm::mat4 local = glm::mat4_cast(PartRotation(p));
        local[3] = glm::vec4(p.offset, 1);
        points.clear();
        float inflate = 0;
        PartPoints(p, toWorld * local, points, inflate);
        for (const glm::vec3& q : points) {
            b.lo = glm::min(b.lo, q - glm::vec3(inflate));
            b.hi = glm::max(b.hi, q + glm::vec3(inflate));
        }
    }
    return b;
}

inline Bounds PieceBounds(const PieceRecipe& recipe, const host::SceneObject& root) {
    return PieceBounds(recipe, root.LocalToWorld());
}

// The piece as the raw Bullet shape the engine would build for it: a compound whose children
// sit relative to the centre of mass, cylinders as 0.01-margin hulls.
inline std::unique_ptr<btCompoundShape> RawShape(
    const PieceRecipe& recipe, std::vector<std::unique_ptr<btCollisionShape>>& own) {
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(recipe.parts.size()));
    for (const Part& p : recipe.parts) {
        std::unique_ptr<btCollisionShape> shape;
        const glm::vec3 h = p.size * 0.5f;
        switch (p.shape) {
            case PartShape::Box:
                shape = std::make_unique<host::PaddedBoxShape>(btVector3(h.x, h.y, h.z));
                break;
            case PartShape::Sphere:
                shape = std::make_unique<host::PaddedSphereShape>(h.x);
                break;
            case PartShape::Cylinder: {
                auto hull = std::make_unique<host::PaddedHullShape>();
                for (int i = 0; i < p.segments; ++i) {
                    const float a = 6.2831853f * float(i) / float(p.segments);
                    const btVector3 rim(h.x * std::cos(a), 0, h.x * std::sin(a));
                    hull->addPoint(rim + btVector3(0, -h.y, 0), false);
                    hull->addPoint(rim + btVector3(0, h.y, 0), false);
                }
                hull->recalcLocalAabb();
                hull->setMargin(btScalar(0.01));
                shape = std::move(hull);
                break;
            }
        }
        const glm::quat q = PartRotation(p);
        const glm::vec3 o = p.offset - recipe.centerOfMass;
        compound->addChildShape(
            btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(o.x, o.y, o.z)), shape.get());
        own.push_back(std::move(shape));
    }
    return compound;
}

}  // namespace pile
