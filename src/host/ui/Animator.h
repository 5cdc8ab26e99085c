#pragma once

#include <glm/vec2.hpp>
#include <map>
#include <string>
#include <string_view>

#include "host/scene/Component.h"

namespace host {

template <class T>
class TypeBuilder;

// Opens and closes a screen of the user interface through one boolean parameter (`parameter`,
// "IsOpen" unless the data says otherwise). Its states:
//   Default - as registered: out of sight and taking no touches;
//   Open    - fades in and grows from `hiddenScale` (with a slight overshoot) over
//             `openDuration`, then stays shown;
//   Closed  - fades out and shrinks back over `closeDuration`, then stays hidden.
// The parameter turning true moves Default or Closed to Open, turning false moves Open to
// Closed; a screen reopened while it closes goes on from how far it had faded. Durations are
// game seconds, or real ones with `unscaledTime`. The user interface evaluates every animator once
// a frame, after the per-frame calls: a parameter set during a frame takes effect at the next
// evaluation, and CurrentStateDuration() tells the state as of the last one.
//
// The screen's UiRect and everything under it are drawn with Opacity() and Scale() (about its
// pivot); its buttons take touches only while it is Open.
class Animator : public Component {
public:
    enum class State { Default, Open, Closed };

    std::string parameter = "IsOpen";
    float defaultDuration = 0.0f;
    float openDuration = 0.3f;
    float closeDuration = 0.2f;
    bool fade = true;
    float hiddenScale = 0.9f;
    glm::vec2 hiddenOffset{0.0f, 0.0f};  // reference units, where a hidden screen slides from
    // Runs on real time rather than game time: a screen shown while game time stands still
    // (the pause card) still opens and closes.
    bool unscaledTime = false;

    static void Describe(TypeBuilder<Animator>& t);

    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;

    State CurrentState() const { return _state; }
    // The duration in seconds of the state current at the last evaluation.
    float CurrentStateDuration() const;

    // One evaluation: state changes by the parameter, then `dt` game seconds of progress.
    void Evaluate(float dt);

    // 0 hidden .. 1 shown, as of the last evaluation.
    float Shown() const { return _shown; }
    float Opacity() const;
    float Scale() const;
    glm::vec2 Offset() const;
    bool Touchable() const { return _state == State::Open; }

    void OnEnable() override;
    void OnDisable() override;

private:
    std::map<std::string, bool, std::less<>> _bools;
    State _state = State::Default;
    float _shown = 0.0f;
};

}  // namespace host
