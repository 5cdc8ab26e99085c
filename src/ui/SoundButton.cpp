/*
 * Ties a button press to SoundController and mirrors the sound state in an icon. No copy of that
 * state is kept here: Shown asks the controller again whenever ShowState runs.
 */
#include "ui/SoundButton.h"

#include "host/data/FieldTraits.h"
#include "presentation/SoundController.h"

namespace game {

void SoundButton::Describe(host::TypeBuilder<SoundButton>& t) {
    t.Field("icon", &SoundButton::icon)
        .Field("onPicture", &SoundButton::onPicture)
        .Field("offPicture", &SoundButton::offPicture);
}

void SoundButton::OnCreate() {
    _button = Object().GetComponent<host::Button>();
    if (host::Button* button = _button.Get()) {
        // The callback captures `this`, so the id is kept for OnDestroy to remove it; a button
        // that lived on would otherwise call a destroyed object.
        _listener = button->AddListener([this] { Toggle(); });
    }
}

void SoundButton::OnDestroy() {
    if (host::Button* button = _button.Get()) {
        button->RemoveListener(_listener);
    }
}

void SoundButton::Toggle() {
    if (SoundController* sound = SoundController::instance.Get()) {
        sound->ToggleSound();
    }
    ShowState();
}

const host::Sprite* SoundButton::Shown() const {
    const SoundController* sound = SoundController::instance.Get();
    if (!sound) {
        return nullptr;
    }
    return sound->SoundOn() ? onPicture : offPicture;
}

void SoundButton::ShowState() {
    host::Image* image = icon.Get();
    const host::Sprite* shown = Shown();
    // Without a controller or a picture for the state, the icon keeps its last sprite.
    if (image && shown) {
        image->SetSprite(shown);
    }
}

}  // namespace game
