#include "host/render/RenderScale.h"

#include <algorithm>

namespace host {

void RenderScale::SetBudget(double seconds) {
    _budget = seconds > 0 ? seconds : 0;
    if (_held || _budget == 0) {
        _step = 0;
        _trying = false;
        _sinceLate = std::numeric_limits<double>::infinity();
        _retry = kFirstRetrySeconds;
    }
    _held = false;
}

void RenderScale::Hold(int step) {
    _held = true;
    _step = std::clamp(step, 0, kStepCount - 1);
}

void RenderScale::Down() {
    if (_trying) {
        _retry = std::min(_retry * 2, kLongestRetrySeconds);
        _trying = false;
    }
    _step = std::min(_step + 1, kStepCount - 1);
    _sinceLate = 0;
}

void RenderScale::FrameTook(double seconds) {
    if (_held || _budget == 0 || !(seconds >= 0)) {
        return;
    }
    if (_trying) {
        _sinceUp += seconds;
    }
    if (seconds > _budget) {
        const bool again = _sinceLate <= kWindowSeconds;
        const bool failedTry = _trying && _sinceUp <= kTrialSeconds;
        _sinceLate = 0;
        if (again || failedTry) {
            Down();
        }
        return;
    }
    _sinceLate += seconds;
    if (_trying && _sinceUp >= kHeldSeconds) {
        _retry = kFirstRetrySeconds;
        _trying = false;
    }
    if (_step > 0 && _sinceLate >= _retry) {
        --_step;
        _trying = true;
        _sinceUp = 0;
        _sinceLate = 0;
    }
}

}  // namespace host
