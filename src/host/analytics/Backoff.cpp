#include "host/analytics/Backoff.h"

#include <algorithm>

namespace host {

Backoff::Duration Backoff::Next(double unit) {
    ++_failures;
    // Doubling stops once past the cap, so the shift never overflows however long it fails.
    double wait = static_cast<double>(_first.count());
    for (int i = 1; i < _failures && wait < static_cast<double>(_max.count()); ++i) {
        wait *= 2;
    }
    wait = std::min(wait, static_cast<double>(_max.count()));
    const double jitter = std::clamp(unit, 0.0, 1.0);
    return Duration(static_cast<Duration::rep>(wait * (0.5 + 0.5 * jitter)));
}

}  // namespace host
