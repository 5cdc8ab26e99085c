#pragma once

#include <chrono>

namespace host {

// Exponential backoff with jitter: after the n-th failure in a row the wait is first * 2^(n-1),
// at most `max`, of which a random half is taken off, so many clients that failed together do
// not come back together.
class Backoff {
public:
    using Duration = std::chrono::milliseconds;

    Backoff(Duration first, Duration max) : _first(first), _max(max) {}

    // The wait after one more failure; `unit` is a random number in [0, 1].
    Duration Next(double unit);
    void Reset() { _failures = 0; }
    int Failures() const { return _failures; }

private:
    Duration _first;
    Duration _max;
    int _failures = 0;
};

}  // namespace host
