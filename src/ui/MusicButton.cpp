/*
 * Ties one button to the music switch of MusicController. A press goes through Toggle, which flips
 * the music there; the icon is then redrawn from the controller's own state, so no copy of it is
 * kept here that could drift.
 */
#include "ui/MusicButton.h"

#include "host/data/FieldTraits.h"
#include "presentation/MusicController.h"

namespace game {

void MusicButton::Describe(host::TypeBuilder<MusicButton>& t) {
    t.Field("icon", &MusicButton::icon)
        .Field("onPicture", &MusicButton::onPicture)
        .Field("offPicture", &MusicButton::offPicture);
}

void MusicButton::OnCreate() {
    _button = Object().GetComponent<host::Button>();
    if (host::Button* button = _button.Get()) {
        // The listener captures this object, so its id is kept for OnDestroy to remove it.
        _listener = button->AddListener([this] { Toggle(); });
    }
}

void MusicButton::OnDestroy() {
    if (host::Button* button = _button.Get()) {
        button->RemoveListener(_listener);
    }
}

void MusicButton::Toggle() {
    if (MusicController* sound = MusicController::instance.Get()) {
        sound->ToggleMusic();
    }
    ShowState();
}

const host::Sprite* MusicButton::Shown() const {
    const MusicController* sound = MusicController::instance.Get();
    if (!sound) {
        return nullptr;
    }
    return sound->MusicOn() ? onPicture : offPicture;
}

void MusicButton::ShowState() {
    host::Image* image = icon.Get();
    const host::Sprite* shown = Shown();
    // Without a controller or a picture the icon keeps its last sprite.
    if (image && shown) {
        image->SetSprite(shown);
    }
}

}  // namespace game
