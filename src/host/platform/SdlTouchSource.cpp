/*
 * Turns SDL's mouse, finger and window events into touch events, which wait in one queue until
 * they are collected. Handle takes events one at a time and remembers which fingers are down and
 * whether the left mouse button is; when the window goes out of use, that record tells it which
 * touches to cancel. Mouse and finger positions are both brought to drawable pixels before they
 * are queued.
 */
#include "host/platform/SdlTouchSource.h"

#include <algorithm>

namespace host {

void SdlTouchSource::Handle(const SDL_Event& event, glm::ivec2 windowSize, glm::ivec2 drawable) {
    auto fromWindow = [&](int x, int y) {
        // Window points to drawable pixels, flipped so y grows upwards.
        const float sx = windowSize.x > 0 ? static_cast<float>(drawable.x) / windowSize.x : 1.0f;
        const float sy = windowSize.y > 0 ? static_cast<float>(drawable.y) / windowSize.y : 1.0f;
        // In an 800 by 600 window with a 1600 by 1200 drawable, a click at (100, 150) becomes
        // (200, 900).
        return glm::vec2(x * sx, static_cast<float>(drawable.y) - y * sy);
    };
    // SDL gives finger positions as fractions of the window from its top left, so the window's
    // size is not needed.
    auto fromNormalised = [&](float x, float y) {
        return glm::vec2(x * drawable.x, (1.0f - y) * drawable.y);
    };
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
            // SDL also reports each finger as a mouse; the finger events count, not these.
            if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT) {
                _mouseDown = true;
                _pending.push_back(
                    {TouchEvent::Kind::Down, -1, fromWindow(event.button.x, event.button.y)});
            }
            break;
        case SDL_MOUSEMOTION:
            // Motion with no button held is not a touch; after a cancel, _mouseDown also keeps out
            // the rest of that drag until the next press.
            if (event.motion.which != SDL_TOUCH_MOUSEID && _mouseDown) {
                _pending.push_back(
                    {TouchEvent::Kind::Move, -1, fromWindow(event.motion.x, event.motion.y)});
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT &&
                _mouseDown) {
                _mouseDown = false;
                _pending.push_back(
                    {TouchEvent::Kind::Up, -1, fromWindow(event.button.x, event.button.y)});
            }
            break;
        case SDL_FINGERDOWN:
            // Each id is listed once, so a repeated down cannot lead to two cancels for one
            // finger.
            if (std::find(_fingersDown.begin(), _fingersDown.end(),
                          static_cast<int>(event.tfinger.fingerId)) == _fingersDown.end()) {
                _fingersDown.push_back(static_cast<int>(event.tfinger.fingerId));
            }
            _pending.push_back({TouchEvent::Kind::Down, static_cast<int>(event.tfinger.fingerId),
                                fromNormalised(event.tfinger.x, event.tfinger.y)});
            break;
        case SDL_FINGERMOTION:
            _pending.push_back({TouchEvent::Kind::Move, static_cast<int>(event.tfinger.fingerId),
                                fromNormalised(event.tfinger.x, event.tfinger.y)});
            break;
        case SDL_FINGERUP:
            std::erase(_fingersDown, static_cast<int>(event.tfinger.fingerId));
            _pending.push_back({TouchEvent::Kind::Up, static_cast<int>(event.tfinger.fingerId),
                                fromNormalised(event.tfinger.x, event.tfinger.y)});
            break;
        case SDL_WINDOWEVENT:
            // Once the window loses the focus or is hidden (a page put in the background), the
            // platform sends no more of the fingers' ups: a finger held then would stay down
            // for ever and block every single-finger throw after it.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                event.window.event == SDL_WINDOWEVENT_HIDDEN ||
                event.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                CancelAll();
            }
            break;
        default:
            break;
    }
}

// Focus loss and minimising can come one after the other: with the record cleared here, the second
// call queues nothing.
void SdlTouchSource::CancelAll() {
    for (int finger : _fingersDown) {
        _pending.push_back({TouchEvent::Kind::Cancel, finger, {}});
    }
    _fingersDown.clear();
    if (_mouseDown) {
        _mouseDown = false;
        _pending.push_back({TouchEvent::Kind::Cancel, -1, {}});
    }
}

// Adds to the end of the caller's list in order of arrival, then empties the queue so no event is
// delivered twice.
void SdlTouchSource::Collect(std::vector<TouchEvent>& events) {
    events.insert(events.end(), _pending.begin(), _pending.end());
    _pending.clear();
}

}  // namespace host
