#pragma once

#include "host/scene/Component.h"
#include "host/ui/Button.h"

namespace game {

// Lets the button on its object take one press per appearance of its screen: the press makes
// it non-interactable, and the button opens again whenever its object becomes active again
// (its screen shown anew). It keeps a level from being started twice by a double tap.
class ButtonMulticlickLocker : public host::Component {
public:
    ButtonMulticlickLocker() = default;
    // A copy finds its own button when it is created.
    ButtonMulticlickLocker(const ButtonMulticlickLocker& other) : host::Component(other) {}

    void OnCreate() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    void DisableButton();
    void EnableButton();

    host::Ref<host::Button> _button;
    host::Button::ListenerId _listener = 0;
};

}  // namespace game
