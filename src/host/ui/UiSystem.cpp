/*
 * Routes each frame's touches to buttons and advances the registered animators. HandleTouches lays
 * out the elements, gives a new touch to the topmost taker, and matches later phases to the button
 * holding that finger. Presses and refusals go through Report to the observers. Run is a separate
 * pass that moves the animators on, and their state decides which elements the next layout marks
 * touchable.
 */
#include "host/ui/UiSystem.h"

#include "host/Log.h"
#include "host/ui/Animator.h"
#include "host/ui/Button.h"
#include "host/ui/Image.h"

namespace host {

namespace {

// Tests only that the button is active and enabled. A non-interactable one is returned too, so it
// still takes touches and can report a refusal.
Button* PressableButton(const SceneObject& object) {
    Button* b = object.GetComponent<Button>();
    return b && b->IsActiveAndEnabled() ? b : nullptr;
}

bool TakesTouches(const UiElement& e) {
    if (!e.touchable) {
        return false;
    }
    if (PressableButton(*e.object)) {
        return true;
    }
    const Image* image = e.object->GetComponent<Image>();
    return image && image->IsActiveAndEnabled() && image->blocksTouches;
}

}  // namespace

void UiSystem::HandleTouches(Scene& scene) {
    Input& input = scene.Input();
    if (input.AllTouches().empty()) {
        return;
    }
    UiLayout::Collect(scene, _elements, false);
    // A copy: a press may change the touches' claims, and its calls may change the scene.
    const std::vector<Touch> touches = input.AllTouches();
    for (const Touch& touch : touches) {
        if (touch.phase == TouchPhase::Began) {
            // A finger that is already claimed has its taker, so no button may start a press with
            // it.
            if (input.IsClaimed(touch.fingerId)) {
                continue;
            }
            // Elements are in drawing order, so walking backwards meets the topmost first.
            for (auto it = _elements.rbegin(); it != _elements.rend(); ++it) {
                if (!it->Contains(touch.position) || !TakesTouches(*it)) {
                    continue;
                }
                // Claimed whatever the taker is: a blocking image or a refusing button also keeps
                // the touch from what lies beneath.
                input.Claim(touch.fingerId);
                if (Button* button = PressableButton(*it->object)) {
                    if (button->Interactable()) {
                        button->BeginPress(touch.fingerId);
                    } else {
                        Report(*button, ButtonPress::Refused);
                    }
                }
                break;
            }
            continue;
        }
        for (const UiElement& e : _elements) {
            Button* button = PressableButton(*e.object);
            // An unpressed button holds an empty optional, which equals no finger id, so it is
            // skipped here.
            if (!button || button->PressFinger() != touch.fingerId) {
                continue;
            }
            // Checked anew on each touch: a button that turned non-interactable, or whose screen
            // began closing, since the finger went down does not fire on release.
            const bool over = e.touchable && e.Contains(touch.position) && button->Interactable();
            if (touch.phase == TouchPhase::Ended) {
                // The press ends before Click, so the calls it runs see the button as no longer
                // pressed.
                button->EndPress();
                if (over) {
                    button->Click();
                    // Destruction waits for the frame's end, so the button is still there.
                    Report(*button, ButtonPress::Pressed);
                }
            } else if (touch.phase == TouchPhase::Canceled) {
                button->EndPress();
            } else {
                // Sliding off only clears the inside flag. The finger stays bound, so sliding back
                // on and releasing still fires.
                button->SetPressInside(over);
            }
            break;
        }
    }
}

UiSystem::ObserverId UiSystem::AddPressObserver(PressObserver observer) {
    const ObserverId id = _nextObserver++;
    _observers.emplace_back(id, std::make_shared<PressObserver>(std::move(observer)));
    return id;
}

void UiSystem::RemovePressObserver(ObserverId id) {
    std::erase_if(_observers, [id](const auto& o) { return o.first == id; });
}

void UiSystem::Report(const Button& button, ButtonPress press) {
    // A snapshot, as for a button's listeners: an observer may remove itself as it runs.
    const auto observers = _observers;
    // The copied shared pointers keep each function alive while it runs. An observer removed by an
    // earlier one still hears this press.
    for (const auto& entry : observers) {
        GuardedCall("a press observer", [&] { (*entry.second)(button, press); });
    }
}

void UiSystem::Run(Scene& scene) {
    const Time& time = scene.Time();
    // An evaluation touches nothing but its animator, so the list holds still meanwhile.
    for (Animator* animator : _animators) {
        animator->Evaluate(animator->unscaledTime ? time.unscaledDeltaTime : time.deltaTime);
    }
}

}  // namespace host
