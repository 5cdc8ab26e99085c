#pragma once

#include <SDL.h>
#include <glm/vec2.hpp>
#include <vector>

#include "host/input/Input.h"

namespace host {

// Mouse (as finger -1) and touch-screen fingers from SDL, as touch events. Screen positions
// are pixels of the drawable, origin at the bottom left.
class SdlTouchSource : public TouchSource {
public:
    void Handle(const SDL_Event& event, glm::ivec2 windowSize, glm::ivec2 drawableSize);
    void Collect(std::vector<TouchEvent>& events) override;

private:
    // Cancels every finger and the mouse still down: the platform will not report them again.
    void CancelAll();

    std::vector<TouchEvent> _pending;
    std::vector<int> _fingersDown;
    bool _mouseDown = false;
};

}  // namespace host
