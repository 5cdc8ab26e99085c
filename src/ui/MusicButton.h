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

// The music on/off switch, beside the sound switch: a press on the button of its object turns
// the music off or on again, and `icon` shows the switch, `onPicture` while the music is on,
// `offPicture` while it is off. The state is read every frame, so a change from elsewhere (the
// N key, another screen's switch) shows at once.
class MusicButton : public host::Component {
public:
    // Scene data.
    host::Ref<host::Image> icon;
    const host::Sprite* onPicture = nullptr;
    const host::Sprite* offPicture = nullptr;

    MusicButton() = default;
    // A copy has the scene data and finds its own button when it is created.
    MusicButton(const MusicButton& other)
        : host::Component(other),
          icon(other.icon),
          onPicture(other.onPicture),
          offPicture(other.offPicture) {}

    static void Describe(host::TypeBuilder<MusicButton>& t);

    // The picture shown now; null without a music controller.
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
