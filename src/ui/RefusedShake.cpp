/*
 * Shakes an object sideways when its button refuses a press. The press observer sets a countdown,
 * each frame turns what is left of it into an offset, and the rest position saved at the start is
 * put back at the end or on disabling.
 */
#include "ui/RefusedShake.h"

#include <cmath>

#include "host/data/FieldTraits.h"
#include "host/scene/Scene.h"
#include "host/ui/UiRect.h"

namespace game {

void RefusedShake::Describe(host::TypeBuilder<RefusedShake>& t) {
    t.Field("target", &RefusedShake::target);
}

void RefusedShake::OnCreate() {
    _button = Object().GetComponent<host::Button>();
    if (!target) {
        target = &Object();
    }
    _observer = Scene().Ui().AddPressObserver([this](const host::Button& b, host::ButtonPress p) {
        if (p == host::ButtonPress::Refused && &b == _button.Get()) {
            Start();
        }
    });
}

void RefusedShake::OnDestroy() {
    Scene().Ui().RemovePressObserver(_observer);
}

void RefusedShake::OnDisable() {
    // Switched off mid-shake (its screen closed): it rests where it belongs.
    if (_left > 0) {
        _left = 0;
        Place(0);
    }
}

void RefusedShake::Start() {
    // A refusal during a shake only refills the time; reading the position again then would take a
    // displaced x for the rest position.
    if (_left <= 0) {
        const auto* rect = target ? target->GetComponent<host::UiRect>() : nullptr;
        _restX = rect ? rect->position.x : 0;
    }
    _left = kSeconds;
}

void RefusedShake::OnUpdate() {
    if (_left <= 0) {
        return;
    }
    _left -= Scene().Time().unscaledDeltaTime;
    if (_left <= 0) {
        Place(0);
        return;
    }
    // A sine that dies away: quick at first, settling where it started.
    const float done = 1.0f - _left / kSeconds;
    // With 0.1 s left, done is 0.75, the sine stands at 2.625 turns, about -0.71, and the offset
    // is 18 * -0.71 * 0.25, about -3.2.
    const float wave = std::sin(done * kWaves * 2.0f * 3.14159265f);
    Place(kAmplitude * wave * (1.0f - done));
}

void RefusedShake::Place(float offset) {
    if (auto* rect = target ? target->GetComponent<host::UiRect>() : nullptr) {
        rect->position.x = _restX + offset;
    }
}

}  // namespace game
