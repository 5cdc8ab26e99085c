/*
 * The wait before each swap comes from when the last one ended and how long swaps have been
 * taking.
 */
#include "host/platform/PresentPacer.h"

#include <algorithm>
#include <cmath>

namespace host {

PresentPacer::PresentPacer(double refreshSeconds) {
    SetRefresh(refreshSeconds);
}

void PresentPacer::SetRefresh(double refreshSeconds) {
    // Present passes the rate on every frame, so an unchanged one must keep what was learnt.
    if (refreshSeconds == _refresh) {
        return;
    }
    _swapped = false;
    _swapSeconds = 0;
    _refresh = refreshSeconds;
    _pace = std::isfinite(refreshSeconds) && refreshSeconds > 0 ? refreshSeconds * kShare : 0;
}

double PresentPacer::WaitBeforeSwap(double now) const {
    if (!_swapped || !std::isfinite(now)) {
        return 0;
    }
    // At 60 Hz the pace is about 15.8 ms: with 2 ms swaps and 5 ms gone, this waits 8.8 ms.
    const double wait = _lastEnded + _pace - _swapSeconds - now;
    return std::clamp(wait, 0.0, _pace);
}

void PresentPacer::Swapped(double began, double ended) {
    if (!std::isfinite(began) || !std::isfinite(ended) || ended < began) {
        return;
    }
    const double took = std::min(ended - began, _pace / 2);
    _swapSeconds = _swapped ? _swapSeconds + kLearn * (took - _swapSeconds) : took;
    _swapped = true;
    _lastEnded = ended;
}

}  // namespace host
