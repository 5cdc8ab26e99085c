/*
 * Builds convex hulls from flat points and measures them. AddHull appends each hull to one shared
 * buffer and records where it ends, and Hull cuts the spans back out. Finish boxes the whole
 * buffer, so the four bounds are stale until it has run.
 */
#include "app/PieceOutline.h"

#include <algorithm>
#include <limits>

namespace app {

namespace {

// Twice the signed area of triangle o, a, b: positive for a left turn at a, zero when the three
// are in line. (0,0), (1,0), (1,1) gives 1.
float Cross(const glm::vec2& o, const glm::vec2& a, const glm::vec2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

}  // namespace

std::span<const glm::vec2> PieceOutline::Hull(size_t index) const {
    const uint32_t from = index == 0 ? 0 : _hullEnds[index - 1];
    return {_points.data() + from, _hullEnds[index] - from};
}

void PieceOutline::Clear() {
    _points.clear();
    _hullEnds.clear();
}

// Monotone chain, counter-clockwise.
void PieceOutline::AddHull(std::span<glm::vec2> points, std::vector<glm::vec2>& scratch) {
    if (points.empty()) {
        return;
    }
    // Ties in x are ordered by y, so both chains share the same two end points.
    std::sort(points.begin(), points.end(), [](const glm::vec2& a, const glm::vec2& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    if (points.size() < 3) {
        _points.insert(_points.end(), points.begin(), points.end());
        _hullEnds.push_back(static_cast<uint32_t>(_points.size()));
        return;
    }
    scratch.resize(2 * points.size());
    size_t k = 0;
    for (const glm::vec2& p : points) {
        while (k >= 2 && Cross(scratch[k - 2], scratch[k - 1], p) <= 0) {
            --k;
        }
        scratch[k++] = p;
    }
    // Back from the second-last point, since the last is already in place; t keeps this pass from
    // popping the lower chain.
    for (size_t i = points.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && Cross(scratch[k - 2], scratch[k - 1], points[i]) <= 0) {
            --k;
        }
        scratch[k++] = points[i];
    }
    // The upper chain ends on the starting point again, so the last entry is left out.
    _points.insert(_points.end(), scratch.begin(), scratch.begin() + static_cast<ptrdiff_t>(k - 1));
    _hullEnds.push_back(static_cast<uint32_t>(_points.size()));
}

void PieceOutline::Finish(glm::vec2 at) {
    if (_points.empty()) {
        left = right = at.x;
        bottom = top = at.y;
        return;
    }
    left = right = _points[0].x;
    bottom = top = _points[0].y;
    for (const glm::vec2& p : _points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        bottom = std::min(bottom, p.y);
        top = std::max(top, p.y);
    }
}

float PieceOutline::TopAt(float x) const {
    float best = -std::numeric_limits<float>::infinity();
    for (size_t h = 0; h < HullCount(); ++h) {
        const std::span<const glm::vec2> hull = Hull(h);
        for (size_t i = 0; i < hull.size(); ++i) {
            const glm::vec2& p = hull[i];
            const glm::vec2& q = hull[i + 1 == hull.size() ? 0 : i + 1];
            if (x < std::min(p.x, q.x) || x > std::max(p.x, q.x)) {
                continue;
            }
            // A vertical edge has no slope to divide by, so its higher end counts. From (0,0) to
            // (2,4), x = 0.5 gives 1.
            const float y =
                q.x == p.x ? std::max(p.y, q.y) : p.y + (q.y - p.y) * (x - p.x) / (q.x - p.x);
            best = std::max(best, y);
        }
    }
    return best;
}

}  // namespace app
