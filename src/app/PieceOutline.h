#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <span>
#include <vector>

#include "rules/ObjectTypes.h"

namespace app {

// A piece's outline as the automatic player sees it in the z = 0 plane: the convex hull of
// each of its colliders, and the box around them all. The hulls share one buffer, so an
// outline rebuilt in place allocates nothing once it has held a piece of that size.
class PieceOutline {
public:
    game::ObjectTypes type = game::ObjectTypes::BankIron;
    float left = 0, right = 0, bottom = 0, top = 0;

    float CenterX() const { return (left + right) * 0.5f; }
    // The highest point of the piece above x, or -infinity when it does not reach x.
    float TopAt(float x) const;

    size_t HullCount() const { return _hullEnds.size(); }
    std::span<const glm::vec2> Hull(size_t index) const;

    // Rebuilding: Clear, then one AddHull per collider (any order of points), then Finish.
    void Clear();
    // Adds the convex hull of `points` (reordered); `scratch` is working space.
    void AddHull(std::span<glm::vec2> points, std::vector<glm::vec2>& scratch);
    // With no hull at all the outline is the point `at`.
    void Finish(glm::vec2 at);

private:
    std::vector<glm::vec2> _points;   // every hull, counter-clockwise, one after another
    std::vector<uint32_t> _hullEnds;  // where each hull ends in _points
};

}  // namespace app
