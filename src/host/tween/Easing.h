#pragma once

namespace host {

// How a value animation moves from its start (0) to its end (1) over its length.
enum class Ease {
    Linear,
    // Runs past the end and settles back onto it; `overshoot` sets how far.
    OutBack,
    // Flashes between start and end: `Easing::kFlashLegs` equal legs, each an S-curve from
    // one to the other; an odd count of legs comes to rest at the end.
    Flash,
};

struct Easing {
    static constexpr float kBackOvershoot = 1.70158f;
    static constexpr int kFlashLegs = 3;

    // The eased progress at `t` (0..1; outside it, clamped). `overshoot` matters only to
    // OutBack.
    static float Evaluate(Ease ease, float t, float overshoot = kBackOvershoot);

    static float OutBack(float t, float overshoot = kBackOvershoot);
    static float Flash(float t, int legs = kFlashLegs);
};

}  // namespace host
