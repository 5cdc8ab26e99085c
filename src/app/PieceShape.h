#pragma once

#include <glm/vec3.hpp>
#include <vector>

#include "app/PieceOutline.h"
#include "host/scene/Ref.h"
#include "host/scene/SceneObject.h"

namespace app {

// The shapes of a piece's colliders, read once: each collider's points in its own object's
// space (a box's corners, a hull's points, a sphere's centre and radius). Colliders keep their
// shape while a piece lives (merging grows the piece by its scale), so only the world pose
// changes, and an outline costs one world matrix per collider.
class PieceShape {
public:
    PieceShape() = default;
    explicit PieceShape(const host::SceneObject& piece);

    // The outline where the piece stands now, into `out` (its storage reused); `points` and
    // `scratch` are working space.
    void Outline(const host::SceneObject& piece, PieceOutline& out, std::vector<glm::vec2>& points,
                 std::vector<glm::vec2>& scratch) const;

private:
    struct Part {
        host::Ref<host::SceneObject> object;  // the collider's object
        std::vector<glm::vec3> points;        // empty for a sphere
        glm::vec3 center{0.0f};               // a sphere's
        float radius = 0;                     // a sphere's
        bool sphere = false;
    };
    std::vector<Part> _parts;
};

}  // namespace app
