/*
 * Turns linear progress into eased progress by pure calculation, with no state. Input is clamped
 * to 0..1, yet OutBack can return more than 1.
 */
#include "host/tween/Easing.h"

#include <algorithm>
#include <cmath>

namespace host {

float Easing::Evaluate(Ease ease, float t, float overshoot) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::OutBack:
            return OutBack(t, overshoot);
        case Ease::Flash:
            return Flash(t);
        case Ease::Linear:
            break;
    }
    return t;
}

float Easing::OutBack(float t, float overshoot) {
    const float u = std::clamp(t, 0.0f, 1.0f) - 1.0f;
    return 1.0f + (overshoot + 1.0f) * u * u * u + overshoot * u * u;
}

float Easing::Flash(float t, int legs) {
    legs = std::max(legs, 1);
    const float along = std::clamp(t, 0.0f, 1.0f) * static_cast<float>(legs);
    // With 3 legs, t = 0.4 gives leg 1, local 0.2 and a result of 0.896. The cap keeps t = 1 at
    // the end of the last leg instead of opening a fourth.
    const int leg = std::min(static_cast<int>(along), legs - 1);
    const float local = along - static_cast<float>(leg);
    const float s = local * local * (3.0f - 2.0f * local);
    return leg % 2 == 0 ? s : 1.0f - s;
}

}  // namespace host
