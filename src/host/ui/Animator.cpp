/*
 * Turns one boolean parameter into an eased transition for showing and hiding. SetBool only
 * records a value; Evaluate reads it, switches state and moves _shown linearly between 0 and 1.
 * Opacity, Scale and Offset then derive their values from _shown on demand, each choosing its
 * curve by state. Enabling and disabling adds the animator to and removes it from the scene's UI
 * list.
 */
#include "host/ui/Animator.h"

#include <algorithm>
#include <cmath>

#include "host/data/FieldTraits.h"
#include "host/scene/Scene.h"
#include "host/ui/UiSystem.h"

namespace host {

namespace {

// Rises past 1 and settles back: a pop.
float EaseOutBack(float t) {
    // With c1 at 1.3 the curve peaks near 1.06 at t = 0.62, so a hiddenScale of 0.9 overshoots to
    // about 1.006. It still gives exactly 0 at t = 0 and 1 at t = 1.
    constexpr float c1 = 1.3f, c3 = c1 + 1.0f;
    const float u = t - 1.0f;
    return 1.0f + c3 * u * u * u + c1 * u * u;
}

float EaseOutCubic(float t) {
    const float u = 1.0f - t;
    return 1.0f - u * u * u;
}

}  // namespace

void Animator::Describe(TypeBuilder<Animator>& t) {
    t.Field("parameter", &Animator::parameter)
        .Field("defaultDuration", &Animator::defaultDuration)
        .Field("openDuration", &Animator::openDuration)
        .Field("closeDuration", &Animator::closeDuration)
        .Field("fade", &Animator::fade)
        .Field("hiddenScale", &Animator::hiddenScale)
        .Field("hiddenOffset", &Animator::hiddenOffset)
        .Field("unscaledTime", &Animator::unscaledTime);
}

void Animator::SetBool(std::string_view name, bool value) {
    auto it = _bools.find(name);
    if (it == _bools.end()) {
        _bools.emplace(std::string(name), value);
    } else {
        it->second = value;
    }
}

bool Animator::GetBool(std::string_view name) const {
    auto it = _bools.find(name);
    // A name that was never set reads as false.
    return it != _bools.end() && it->second;
}

float Animator::CurrentStateDuration() const {
    switch (_state) {
        case State::Open:
            return openDuration;
        case State::Closed:
            return closeDuration;
        default:
            return defaultDuration;
    }
}

void Animator::OnEnable() {
    Scene().Ui().AddAnimator(*this);
}

void Animator::OnDisable() {
    Scene().Ui().RemoveAnimator(*this);
}

void Animator::Evaluate(float dt) {
    const bool open = GetBool(parameter);
    // Default with a false parameter matches neither branch, so a screen that never opened stays
    // in Default rather than Closed.
    if (open && _state != State::Open) {
        _state = State::Open;
    } else if (!open && _state == State::Open) {
        _state = State::Closed;
    }
    const float step = std::max(dt, 0.0f);
    if (_state == State::Open) {
        // With openDuration 0.3, a step of 0.03 adds 0.1. A duration of zero or less finishes in
        // one evaluation and avoids the division.
        _shown = openDuration > 0 ? std::min(1.0f, _shown + step / openDuration) : 1.0f;
    } else if (_state == State::Closed) {
        _shown = closeDuration > 0 ? std::max(0.0f, _shown - step / closeDuration) : 0.0f;
    } else {
        _shown = 0.0f;
    }
}

float Animator::Opacity() const {
    if (!fade) {
        return _shown > 0 ? 1.0f : 0.0f;
    }
    // At _shown 0.5 this gives 0.875 while opening but 0.25 while closing.
    return _state == State::Open ? EaseOutCubic(_shown) : _shown * _shown;
}

float Animator::Scale() const {
    const float t = _state == State::Open ? EaseOutBack(_shown) : EaseOutCubic(_shown);
    return hiddenScale + (1.0f - hiddenScale) * t;
}

glm::vec2 Animator::Offset() const {
    const float t = _state == State::Open ? EaseOutCubic(_shown) : _shown;
    return hiddenOffset * (1.0f - t);
}

}  // namespace host
