#pragma once

#include "host/scene/Component.h"
#include "host/ui/Button.h"
#include "host/ui/Image.h"

namespace host {
template <class T>
class TypeBuilder;
struct Sprite;
}  // namespace host

namespace game {

// The sound on/off switch: a press on the button of its object turns the game's sound off or
// on again, and `icon` shows the state, `onPicture` while sound is on, `offPicture` while it is
// off. The state is read every frame, so a change from elsewhere (the M key, another screen's
// switch) shows at once.
class SoundButton : public host::Component {
public:
    // Scene data.
    host::Ref<host::Image> icon;
    const host::Sprite* onPicture = nullptr;
    const host::Sprite* offPicture = nullptr;

    SoundButton() = default;
    // A copy has the scene data and finds its own button when it is created.
    SoundButton(const SoundButton& other)
        : host::Component(other),
          icon(other.icon),
          onPicture(other.onPicture),
          offPicture(other.offPicture) {}

    static void Describe(host::TypeBuilder<SoundButton>& t);

    // The picture shown now; null without a sound controller.
    const host::Sprite* Shown() const;

    void OnCreate() override;
    void OnEnable() override { ShowState(); }
    void OnLateUpdate() override { ShowState(); }
    void OnDestroy() override;

private:
    void Toggle();
    void ShowState();

    host::Ref<host::Button> _button;
    host::Button::ListenerId _listener = 0;
};

}  // namespace game
