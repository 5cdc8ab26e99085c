#include "host/render/RenderScale.h"

#include <algorithm>
#include <cmath>

namespace host {

void RenderScale::SetBudget(double seconds) {
    _budget = seconds > 0 ? seconds : 0;
    _sinceBudget = 0;
    if (_held || _budget == 0) {
        _step = 0;
        _trying = false;
        _sinceLate = std::numeric_limits<double>::infinity();
        _lateAtStep = false;
        _slowest = 0;
        _secondSlowest = 0;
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
    _lateAtStep = false;
    _slowest = 0;
    _secondSlowest = 0;
}

void RenderScale::FrameTook(double seconds, double interval) {
    if (_held || _budget == 0 || !(seconds >= 0)) {
        return;
    }
    // A clock read out of order, or a frame on a hidden window, never stretches a window
    // past the work itself.
    const double wall = interval >= seconds && std::isfinite(interval) ? interval : seconds;
    if (_sinceBudget < kSettleSeconds) {
        _sinceBudget += wall;
        return;
    }
    if (_trying) {
        _sinceUp += wall;
    }
    if (seconds > _budget) {
        const bool again = _lateAtStep && _sinceLate <= kWindowSeconds;
        const bool failedTry = _trying && _sinceUp <= kTrialSeconds;
        _sinceLate = 0;
        _lateAtStep = true;
        _slowest = 0;
        _secondSlowest = 0;
        if (again || failedTry) {
            Down();
        }
        return;
    }
    _sinceLate += wall;
    if (seconds > _slowest) {
        _secondSlowest = _slowest;
        _slowest = seconds;
    } else {
        _secondSlowest = std::max(_secondSlowest, seconds);
    }
    if (_trying && _sinceUp >= kHeldSeconds) {
        _retry = kFirstRetrySeconds;
        _trying = false;
    }
    if (_step > 0 && _sinceLate >= _retry) {
        // A frame's pixel work grows with the square of the ratio of sides, the rest of it not
        // at all; the ratio itself lies between. A step that would run late, or nearly, is not
        // worth the try.
        const bool fits = _secondSlowest * kSteps[_step - 1] / kSteps[_step] <= kHeadroom * _budget;
        _sinceLate = 0;
        _slowest = 0;
        _secondSlowest = 0;
        if (fits) {
            --_step;
            _lateAtStep = false;
            _trying = true;
            _sinceUp = 0;
        }
    }
}

}  // namespace host
