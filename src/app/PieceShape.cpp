/*
 * Reads a piece's colliders into local points once, then turns them into a flat outline on
 * request. The constructor sorts box, mesh and sphere colliders into parts. Outline moves each
 * part by its object's current world matrix, drops z and hands the points to PieceOutline, one
 * hull per part, between its Clear and Finish.
 */
#include "app/PieceShape.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include "host/physics/Collider.h"

namespace app {

namespace {
// The corners lie on the circle, so the middle of a side falls short of it by about 3.4% of the
// radius (1 - cos 15 degrees).
constexpr int kSphereSides = 12;
}  // namespace

PieceShape::PieceShape(const host::SceneObject& piece) {
    for (const host::Collider* collider : piece.GetComponentsInChildren<host::Collider>()) {
        Part part{collider->Object(), {}, {}, 0, false};
        if (const auto* box = dynamic_cast<const host::BoxCollider*>(collider)) {
            const glm::vec3 half = box->size * 0.5f;
            for (int corner = 0; corner < 8; ++corner) {
                // Each bit of the corner number picks the side on one axis: corner 5 (binary 101)
                // is +x, -y, +z.
                const glm::vec3 sign((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f,
                                     (corner & 4) ? 1.0f : -1.0f);
                part.points.push_back(box->center + sign * half);
            }
        } else if (const auto* mesh = dynamic_cast<const host::MeshCollider*>(collider)) {
            for (const glm::vec3& point : mesh->HullPoints()) {
                part.points.push_back(mesh->center + point);
            }
        } else if (const auto* sphere = dynamic_cast<const host::SphereCollider*>(collider)) {
            part.center = sphere->center;
            part.radius = sphere->radius;
            part.sphere = true;
        } else {
            // Other collider kinds add no part, so they do not show in the outline.
            continue;
        }
        _parts.push_back(std::move(part));
    }
}

void PieceShape::Outline(const host::SceneObject& piece, PieceOutline& out,
                         std::vector<glm::vec2>& points, std::vector<glm::vec2>& scratch) const {
    out.Clear();
    for (const Part& part : _parts) {
        const host::SceneObject* object = part.object.Get();
        // The collider's object may be gone by now; the parts that remain still make the outline.
        if (!object) {
            continue;
        }
        const glm::mat4 world = object->LocalToWorld();
        points.clear();
        if (part.sphere) {
            // The largest axis scale, as the physics shape takes it.
            const float scale =
                std::max({glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])),
                          glm::length(glm::vec3(world[2]))});
            const float r = part.radius * scale;
            const glm::vec3 c = glm::vec3(world * glm::vec4(part.center, 1.0f));
            for (int i = 0; i < kSphereSides; ++i) {
                const float angle = 6.2831853f * static_cast<float>(i) / kSphereSides;
                points.emplace_back(c.x + r * std::cos(angle), c.y + r * std::sin(angle));
            }
        } else {
            for (const glm::vec3& p : part.points) {
                const glm::vec4 w = world * glm::vec4(p, 1.0f);
                points.emplace_back(w.x, w.y);
            }
        }
        out.AddHull(points, scratch);
    }
    // The piece's own position matters only when no part gave a hull.
    const glm::vec3 at = piece.Position();
    out.Finish({at.x, at.y});
}

}  // namespace app
