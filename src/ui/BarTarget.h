#pragma once

#include <cstdint>

namespace game {

// The fill a score means on a bar toward a point target.
struct BarTarget {
    // Score over target; a target of 0 or less (a level without one) shows a full bar rather
    // than an endless or NaN fill.
    static float Of(int32_t points, int32_t target) {
        return target > 0 ? static_cast<float>(points) / static_cast<float>(target) : 1.0f;
    }
};

}  // namespace game
