/*
 * Switches the button off from inside its own press listener and back on in OnEnable, with the
 * found button and the listener id kept between calls.
 */
#include "ui/ButtonMulticlickLocker.h"

#include "host/scene/SceneObject.h"

namespace game {

void ButtonMulticlickLocker::OnCreate() {
    _button = Object().GetComponent<host::Button>();
    if (host::Button* button = _button.Get()) {
        // The listener captures this, so OnDestroy takes it off the button again by this id.
        _listener = button->AddListener([this] { DisableButton(); });
    }
}

void ButtonMulticlickLocker::OnEnable() {
    EnableButton();
}

void ButtonMulticlickLocker::OnDestroy() {
    if (host::Button* button = _button.Get()) {
        button->RemoveListener(_listener);
    }
}

void ButtonMulticlickLocker::DisableButton() {
    if (host::Button* button = _button.Get()) {
        button->SetInteractable(false);
    }
}

void ButtonMulticlickLocker::EnableButton() {
    if (host::Button* button = _button.Get()) {
        button->SetInteractable(true);
    }
}

}  // namespace game
