#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "host/scene/Scene.h"
#include "host/ui/UiLayout.h"

namespace host {

class Animator;
class Button;

// What a touch did to a button, as the press observers hear it.
enum class ButtonPress {
    Pressed,  // released over the button that it went down on: the press fired
    Refused,  // began on a button that takes no press now (not interactable)
};

// The user interface's share of a scene's frame. Right after the frame's input it hands the
// touches to the buttons: a touch that begins on a button or on an image that blocks touches
// is claimed (the game never sees it), the topmost one under the finger taking it; buttons of
// a screen whose animator keeps touches out (not yet shown, closing, closed) take none, and
// such touches go on to whatever lies beneath. As a frame pass, once a frame after the
// per-frame calls, it evaluates every animator.
//
// Press observers hear every button's presses and refusals from touches, whatever the button
// (a press the code fires through Button::Click is not heard): the game's click and locked
// sounds, without a listener on each button. A press is reported after the button's own calls,
// so a press that turns the sound on is heard and one that turns it off is not.
class UiSystem : public FramePass {
public:
    using PressObserver = std::function<void(const Button&, ButtonPress)>;
    using ObserverId = uint64_t;

    void HandleTouches(Scene& scene);
    void Run(Scene& scene) override;

    ObserverId AddPressObserver(PressObserver observer);
    void RemovePressObserver(ObserverId id);
    size_t PressObserverCount() const { return _observers.size(); }

    // Animators hand themselves in while active and enabled, so the frame evaluates them
    // without looking through every component of the scene.
    void AddAnimator(Animator& animator) { _animators.push_back(&animator); }
    void RemoveAnimator(Animator& animator) { std::erase(_animators, &animator); }

private:
    void Report(const Button& button, ButtonPress press);

    std::vector<UiElement> _elements;
    std::vector<std::pair<ObserverId, std::shared_ptr<PressObserver>>> _observers;
    ObserverId _nextObserver = 1;
    std::vector<Animator*> _animators;
};

}  // namespace host
