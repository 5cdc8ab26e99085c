#pragma once

#include <vector>

#include "host/scene/Scene.h"
#include "host/ui/UiLayout.h"

namespace host {

// The user interface's share of a scene's frame. Right after the frame's input it hands the
// touches to the buttons: a touch that begins on a button or on an image that blocks touches
// is claimed (the game never sees it), the topmost one under the finger taking it; buttons of
// a screen whose animator keeps touches out (not yet shown, closing, closed) take none, and
// such touches go on to whatever lies beneath. As a frame pass, once a frame after the
// per-frame calls, it evaluates every animator.
class UiSystem : public FramePass {
public:
    void HandleTouches(Scene& scene);
    void Run(Scene& scene) override;

private:
    std::vector<UiElement> _elements;
};

}  // namespace host
