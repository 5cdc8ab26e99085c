/*
 * Trims hidden parts off a back-to-front list of flat quads by shrinking their uv rectangles in
 * place. Apply pairs each usable cover with the quads before it; CutAlong then moves one end of
 * what is left, with SpanIn giving the cover in that quad's own uv. Cuts add up, as a cover is
 * tested against what earlier covers left.
 */
#include "host/render/SceneryCut.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace host {

namespace {

// `cover`'s span along one axis in `quad`'s uv on that axis, low to high.
std::pair<float, float> SpanIn(const SceneryCut::Quad& quad, const SceneryCut::Quad& cover,
                               int axis) {
    const float a = (cover.origin[axis] - quad.origin[axis]) / quad.extent[axis];
    const float b =
        (cover.origin[axis] + cover.extent[axis] - quad.origin[axis]) / quad.extent[axis];
    // The pair must hold floats by value: std::minmax returns references to the locals a and b.
    // Sorting is needed because a negative extent swaps the ends.
    return std::minmax(a, b);
}

// Cuts `quad` along `cut` where `cover` spans all of it along the other axis.
void CutAlong(SceneryCut::Quad& quad, const SceneryCut::Quad& cover, int cut) {
    const int across = 1 - cut;
    const auto [lo, hi] = SpanIn(quad, cover, across);
    if (lo > quad.uv[across] || hi < quad.uv[across + 2]) {
        return;
    }
    const auto [from, to] = SpanIn(quad, cover, cut);
    float& low = quad.uv[cut];
    float& high = quad.uv[cut + 2];
    // A cover from -0.2 to 0.4 moves low from 0 to 0.4. One from 0.3 to 0.6 would leave two
    // pieces, which one uv rectangle cannot hold, so nothing is cut.
    if (from <= low && to > low) {
        low = std::min(high, to);
    } else if (to >= high && from < high) {
        high = std::max(low, from);
    }
}

}  // namespace

void SceneryCut::Apply(std::vector<Quad>& quads) {
    for (size_t i = 1; i < quads.size(); ++i) {
        const Quad& cover = quads[i];
        if (!cover.opaque || !cover.aligned || cover.extent.x == 0 || cover.extent.y == 0) {
            continue;
        }
        for (size_t j = 0; j < i; ++j) {
            Quad& quad = quads[j];
            if (!quad.aligned || quad.Empty() || quad.extent.x == 0 || quad.extent.y == 0 ||
                !(cover.depth <= quad.depth)) {
                continue;
            }
            CutAlong(quad, cover, 1);
            if (!quad.Empty()) {
                CutAlong(quad, cover, 0);
            }
        }
    }
}

}  // namespace host
