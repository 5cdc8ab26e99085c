#pragma once

namespace host {

// Spaces the pictures of a display whose swap does not wait for its refresh (a virtual screen,
// vsync off) about one refresh apart. The wait comes before the swap, where a display's own
// would be, so the gaps between pictures shown do not follow the difference in work between
// one frame and the next; a frame that ran late is swapped at once. Times are seconds on one
// steady clock, so it runs the same under a test's fixed times.
class PresentPacer {
public:
    // Shown a little short of every `refreshSeconds`, so a swap that does wait for the display
    // is never pushed past its moment.
    explicit PresentPacer(double refreshSeconds);
    // A window moved to a display of another rate: starts again at that rate.
    void SetRefresh(double refreshSeconds);

    // Seconds to wait at `now` before swapping: none for the first picture, a late frame or
    // times out of order.
    double WaitBeforeSwap(double now) const;
    // The swap began at `began` and returned at `ended`; how long swaps take is learnt from
    // them, since the picture is shown when the swap returns.
    void Swapped(double began, double ended);

private:
    static constexpr double kShare = 0.95;  // of the refresh, from swap to swap
    static constexpr double kLearn = 0.1;   // weight of the newest swap in the estimate

    double _refresh = 0;
    double _pace = 0;
    bool _swapped = false;
    double _lastEnded = 0;
    double _swapSeconds = 0;  // a running estimate, at most half the pace
};

}  // namespace host
