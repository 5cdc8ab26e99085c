/*
 * Switches that show and flip one on/off setting, reached through a pair of plain functions. A
 * press runs Toggle, which reads the setting, writes its opposite and redraws; the picture is
 * worked out from the setting, with no copy of the state kept here. The sound and music switches
 * differ only in the controller functions they hand to the base constructor.
 */
#include "ui/SwitchButton.h"

#include "host/data/FieldTraits.h"
#include "presentation/MusicController.h"
#include "presentation/SoundController.h"

namespace game {

void SwitchButton::Describe(host::TypeBuilder<SwitchButton>& t) {
    t.Field("icon", &SwitchButton::icon)
        .Field("onPicture", &SwitchButton::onPicture)
        .Field("offPicture", &SwitchButton::offPicture);
}

void SwitchButton::OnCreate() {
    _button = Object().GetComponent<host::Button>();
    if (host::Button* button = _button.Get()) {
        _listener = button->AddListener([this] { Toggle(); });
    }
}

void SwitchButton::OnDestroy() {
    // The listener captures this, so it has to leave the button before the component is gone.
    if (host::Button* button = _button.Get()) {
        button->RemoveListener(_listener);
    }
}

void SwitchButton::Toggle() {
    if (const std::optional<bool> on = _setting.isOn()) {
        _setting.setOn(!*on);
    }
    ShowState();
}

const host::Sprite* SwitchButton::Shown() const {
    const std::optional<bool> on = _setting.isOn();
    if (!on) {
        return nullptr;
    }
    return *on ? onPicture : offPicture;
}

void SwitchButton::ShowState() {
    host::Image* image = icon.Get();
    const host::Sprite* shown = Shown();
    // With no setting to read or no picture for the state, the icon keeps the sprite it had.
    if (image && shown) {
        image->SetSprite(shown);
    }
}

namespace {

// The setting of a controller that has one instance at a time, as a getter/setter pair.
template <class Controller, bool (Controller::*Get)() const, void (Controller::*Set)(bool)>
SwitchButton::Setting SettingOf() {
    // Neither lambda captures anything, which lets them convert to the function pointers of
    // Setting. The instance is looked up on each call, so a controller that appears or is replaced
    // later is picked up.
    return {[]() -> std::optional<bool> {
                const Controller* controller = Controller::instance.Get();
                return controller ? std::optional((controller->*Get)()) : std::nullopt;
            },
            [](bool on) {
                if (Controller* controller = Controller::instance.Get()) {
                    (controller->*Set)(on);
                }
            }};
}

}  // namespace

SoundButton::SoundButton()
    : SwitchButton(
          SettingOf<SoundController, &SoundController::SoundOn, &SoundController::SetSoundOn>()) {}

MusicButton::MusicButton()
    : SwitchButton(
          SettingOf<MusicController, &MusicController::MusicOn, &MusicController::SetMusicOn>()) {}

}  // namespace game
