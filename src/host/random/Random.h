#pragma once

#include <cstdint>

namespace host {

// Seedable generator with its own mappings to ranges, so the same seed gives the same
// numbers on every standard library (a replay depends on it).
class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed);

    // Uniform integer in [min, max); min when max <= min.
    int32_t Range(int32_t min, int32_t max);
    // Uniform float in [min, max].
    float Range(float min, float max);
    // Uniform float in [0, 1].
    float Value();
    uint64_t Next();

private:
    uint64_t _state[4]{};
};

}  // namespace host
