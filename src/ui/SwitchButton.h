#pragma once

#include <optional>

#include "host/scene/Component.h"
#include "host/ui/Button.h"
#include "host/ui/Image.h"

namespace host {
template <class T>
class TypeBuilder;
struct Sprite;
}  // namespace host

namespace game {

// An on/off switch of the game's settings: a press on the button of its object turns the
// setting off or on again, and `icon` shows it, `onPicture` while on, `offPicture` while off.
// The state is read every frame, so a change from elsewhere (a key, another screen's switch)
// shows at once.
class SwitchButton : public host::Component {
public:
    // The setting a switch shows and turns: no state while nothing holds the setting.
    struct Setting {
        std::optional<bool> (*isOn)();
        void (*setOn)(bool on);
    };

    // Scene data.
    host::Ref<host::Image> icon;
    const host::Sprite* onPicture = nullptr;
    const host::Sprite* offPicture = nullptr;

    // A copy has the scene data and finds its own button when it is created.
    SwitchButton(const SwitchButton& other)
        : host::Component(other),
          icon(other.icon),
          onPicture(other.onPicture),
          offPicture(other.offPicture),
          _setting(other._setting) {}

    static void Describe(host::TypeBuilder<SwitchButton>& t);

    // The picture shown now; null while nothing holds the setting.
    const host::Sprite* Shown() const;

    void OnCreate() override;
    void OnEnable() override { ShowState(); }
    void OnLateUpdate() override { ShowState(); }
    void OnDestroy() override;

protected:
    explicit SwitchButton(Setting setting) : _setting(setting) {}

private:
    void Toggle();
    void ShowState();

    Setting _setting;
    host::Ref<host::Button> _button;
    host::Button::ListenerId _listener = 0;
};

// The sound switch (SoundController's sound on/off; M from the keyboard).
class SoundButton final : public SwitchButton {
public:
    SoundButton();
};

// The music switch, beside the sound switch (MusicController's music on/off).
class MusicButton final : public SwitchButton {
public:
    MusicButton();
};

}  // namespace game
