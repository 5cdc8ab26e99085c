#pragma once

#include <cstdint>
#include <functional>
#include <glm/vec4.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/scene/Component.h"
#include "host/scene/Ref.h"

namespace host {

template <class T>
class TypeBuilder;

// A method a button press calls, bound in the scene data: a method that the target
// component's type registered by name (TypeBuilder::Method), with its integer argument when
// it takes one.
struct ButtonCall {
    Ref<Component> target;
    std::string method;
    std::optional<int32_t> argument;
};

// A pressable element over its UiRect. A press fires when a finger (or the mouse) that went
// down on the button comes up on it again; sliding off before letting go cancels it. While
// pressed and over it the button is drawn slightly smaller (`pressedScale`); while it is not
// interactable it takes no press and its own pictures (not its caption or icons) are tinted by
// `disabledTint` after their colour is drained to grey.
// The touches it takes never reach the game. A press first calls the scene data's `onClick`
// methods, then the listeners added at run time, each over a snapshot taken when the press
// fires, so a listener may add or remove listeners (itself too) as it runs.
class Button : public Component {
public:
    using ListenerId = uint64_t;

    bool interactable = true;
    std::vector<ButtonCall> onClick;
    float pressedScale = 0.94f;
    glm::vec4 disabledTint{0.82f, 0.85f, 0.92f, 1.0f};

    Button() = default;
    // A copy has the settings and the scene data's calls, but no listeners and no press.
    Button(const Button& other);

    static void Describe(TypeBuilder<Button>& t);

    bool Interactable() const { return interactable; }
    void SetInteractable(bool value);

    ListenerId AddListener(std::function<void()> listener);
    void RemoveListener(ListenerId id);

    // Fires the press: what a touch released over the button does.
    void Click();

    // Press tracking, driven by the user interface's touch handling.
    bool IsPressed() const { return _pressFinger.has_value(); }
    bool PressedLook() const { return _pressFinger.has_value() && _pressInside; }
    const std::optional<int>& PressFinger() const { return _pressFinger; }
    void BeginPress(int finger) {
        _pressFinger = finger;
        _pressInside = true;
    }
    void SetPressInside(bool inside) { _pressInside = inside; }
    void EndPress() { _pressFinger.reset(); }

    void OnDisable() override { EndPress(); }

private:
    struct Listener {
        ListenerId id;
        std::shared_ptr<std::function<void()>> call;
    };
    std::vector<Listener> _listeners;
    ListenerId _nextId = 1;
    std::optional<int> _pressFinger;
    bool _pressInside = false;
};

}  // namespace host
