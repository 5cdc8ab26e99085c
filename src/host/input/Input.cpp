/*
 * Turns raw finger events into touches that each have one phase per frame. BeginFrame collects
 * events from the source and Apply works them into _touches, holding back those that would hide a
 * Began or an Ended until the next frame. _visible is an index over _touches without the claimed
 * fingers, so it must be rebuilt whenever either changes. ScriptedTouches is a source that is
 * filled by calls.
 */
#include "host/input/Input.h"

#include <algorithm>

namespace host {

// Apply runs even without a source or events, because it also ages the touches: Began becomes
// Stationary and ended ones go.
void Input::BeginFrame() {
    std::vector<TouchEvent> events;
    if (_source) {
        _source->Collect(events);
    }
    Apply(events);
}

void Input::Apply(const std::vector<TouchEvent>& incoming) {
    // Touches that ended last frame have been seen for one frame and go now. Their claims go too,
    // so the finger's next touch starts unclaimed.
    std::erase_if(_touches, [this](const Touch& t) {
        const bool over = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        if (over) {
            std::erase(_claimed, t.fingerId);
        }
        return over;
    });
    for (Touch& t : _touches) {
        t.phase = TouchPhase::Stationary;
    }
    // Held back events are older than the incoming ones and must come first.
    _events = std::move(_deferred);
    _deferred.clear();
    _events.insert(_events.end(), incoming.begin(), incoming.end());

    auto find = [&](int finger) {
        return std::find_if(_touches.begin(), _touches.end(),
                            [&](const Touch& t) { return t.fingerId == finger; });
    };
    // Once one event of a finger waits for the next frame, its later events wait too, so
    // they keep their order.
    std::vector<int> waiting;
    auto defer = [&](const TouchEvent& e) {
        _deferred.push_back(e);
        waiting.push_back(e.finger);
    };
    for (const TouchEvent& e : _events) {
        if (std::find(waiting.begin(), waiting.end(), e.finger) != waiting.end()) {
            defer(e);
            continue;
        }
        auto it = find(e.finger);
        switch (e.kind) {
            case TouchEvent::Kind::Down:
                // A Down for a finger that is already down is ignored.
                if (it == _touches.end()) {
                    _touches.push_back(Touch{e.finger, TouchPhase::Began, e.position});
                } else if (it->phase == TouchPhase::Ended || it->phase == TouchPhase::Canceled) {
                    defer(e);  // a new touch of a finger lifted this frame: let the end show first
                }
                break;
            case TouchEvent::Kind::Move:
                if (it != _touches.end()) {
                    it->position = e.position;
                    // A touch that began this frame stays Began and only takes the new position.
                    if (it->phase == TouchPhase::Stationary) {
                        it->phase = TouchPhase::Moved;
                    }
                }
                break;
            case TouchEvent::Kind::Up:
            case TouchEvent::Kind::Cancel:
                if (it == _touches.end()) {
                    break;
                }
                // With Down and Up in one frame, the touch is Began now, Ended in the next frame
                // and gone in the one after.
                if (it->phase == TouchPhase::Began) {
                    defer(e);  // let the game see the touch begin first
                } else {
                    it->phase =
                        e.kind == TouchEvent::Kind::Up ? TouchPhase::Ended : TouchPhase::Canceled;
                    // A position of exactly zero counts as unknown, and the touch stays where it
                    // last was.
                    if (e.kind == TouchEvent::Kind::Up && e.position != glm::vec2(0.0f)) {
                        it->position = e.position;
                    }
                }
                break;
        }
    }
    UpdateVisible();
}

void Input::Claim(int fingerId) {
    if (!IsClaimed(fingerId)) {
        _claimed.push_back(fingerId);
        UpdateVisible();
    }
}

bool Input::IsClaimed(int fingerId) const {
    return std::find(_claimed.begin(), _claimed.end(), fingerId) != _claimed.end();
}

// Keeps the order of _touches. The indices hold only until _touches next changes.
void Input::UpdateVisible() {
    _visible.clear();
    for (size_t i = 0; i < _touches.size(); ++i) {
        if (!IsClaimed(_touches[i].fingerId)) {
            _visible.push_back(i);
        }
    }
}

void ScriptedTouches::Down(glm::vec2 position, int finger) {
    _next.push_back({TouchEvent::Kind::Down, finger, position});
    if (finger >= 0 && finger < 16) {
        _lastPosition[static_cast<size_t>(finger)] = position;
    }
}

void ScriptedTouches::Move(glm::vec2 position, int finger) {
    _next.push_back({TouchEvent::Kind::Move, finger, position});
    if (finger >= 0 && finger < 16) {
        _lastPosition[static_cast<size_t>(finger)] = position;
    }
}

// Lifts the finger where it last was. Fingers outside 0 to 15 have no stored position and send
// zero, which Apply ignores.
void ScriptedTouches::Up(int finger) {
    glm::vec2 at =
        finger >= 0 && finger < 16 ? _lastPosition[static_cast<size_t>(finger)] : glm::vec2(0.0f);
    _next.push_back({TouchEvent::Kind::Up, finger, at});
}

void ScriptedTouches::Tap(glm::vec2 position, int finger) {
    Down(position, finger);
    _afterNext.push_back({TouchEvent::Kind::Up, finger, position});
}

// Each call moves the queue on by one step, so the Up of a Tap comes out one call after its Down.
void ScriptedTouches::Collect(std::vector<TouchEvent>& events) {
    events.insert(events.end(), _next.begin(), _next.end());
    _next = std::move(_afterNext);
    _afterNext.clear();
}

}  // namespace host
