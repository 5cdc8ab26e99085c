/*
 * Ties the saved music switch to the host's audio and updates that audio on each late update.
 */
#include "presentation/MusicController.h"

#include "host/audio/Audio.h"
#include "host/scene/Scene.h"
#include "host/store/Settings.h"

namespace game {

void MusicController::OnCreate() {
    instance = this;
}

bool MusicController::MusicOn() const {
    return host::Settings::Current().GetBool(kMusicOnSetting, true);
}

void MusicController::SetMusicOn(bool on) {
    host::Settings::Current().SetBool(kMusicOnSetting, on);
    // Until the first request only the setting is stored; OnLateUpdate reads it then, so an early
    // change still counts.
    if (_asked) {
        host::Audio::Current().SetMusicOn(on);
    }
}

void MusicController::OnLateUpdate() {
    host::Audio& audio = host::Audio::Current();
    // After the first frame has been drawn.
    if (!_asked && Scene().Time().frameCount >= 1) {
        _asked = true;
        audio.SetMusicOn(MusicOn());
    }
    audio.Update();
}

}  // namespace game
