#pragma once

#include <string_view>

#include "host/scene/Component.h"

namespace game {

// The music switch: whether the host's music loop plays, the player's setting kept across
// starts in the settings file (on unless turned off). The loop is asked for only after the
// first frame, so making it costs the start nothing; it stays silent while the sound is off,
// and plays under the sounds, quieter while they play.
class MusicController : public host::Component {
public:
    static inline host::Ref<MusicController> instance;

    // The settings key: true while the music is on.
    static constexpr std::string_view kMusicOnSetting = "musicOn";

    bool MusicOn() const;
    void SetMusicOn(bool on);
    void ToggleMusic() { SetMusicOn(!MusicOn()); }

    void OnCreate() override;
    void OnLateUpdate() override;

private:
    bool _asked = false;
};

}  // namespace game
