#pragma once

#include <SDL_keycode.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/audio/Audio.h"
#include "host/audio/RecordingAudio.h"
#include "host/data/AssetLibrary.h"
#include "host/store/Settings.h"

namespace host {
class Scene;
}

namespace app {

// The program's sound for one run: the bank read from data/sounds.json, the output (the
// mixer with a window, a recording sink headless or where no device opens), the player's
// settings file (windowed runs only; headless runs keep theirs in memory), and the
// --sound-log. Sets itself as the current audio and settings, and unsets them when it goes.
class AudioSession {
public:
    // The bank, checked: every value in range and every sound the game plays present. Throws
    // host::DataError naming data/sounds.json.
    static std::vector<host::SoundParameters> LoadSounds(host::AssetLibrary& assets);
    // The music loop, checked (data/music.json). Throws host::DataError naming the file.
    static host::MusicParameters LoadMusic(host::AssetLibrary& assets);

    // `windowed` opens the mixer (after the window, so SDL is up) and reads the settings
    // file, which only the player's own game (`playersOwn`) writes to. Only the player's own
    // game in a window has the music: the automatic player and replays are heard as the
    // sound log lists them, their events alone.
    // Throws std::runtime_error when the sound log cannot be written.
    AudioSession(std::vector<host::SoundParameters> sounds, host::MusicParameters music,
                 bool windowed, bool playersOwn, const std::optional<std::string>& soundLog);
    ~AudioSession();
    AudioSession(const AudioSession&) = delete;
    AudioSession& operator=(const AudioSession&) = delete;

    // The scene whose clocks the recording sink and the log read; null when it is gone.
    void Attach(const host::Scene* scene) { _scene = scene; }
    // Holds the sound while the window is hidden.
    void SetPaused(bool paused) { _audio->SetPaused(paused); }
    // M turns the sound on or off, N the music.
    void HandleKeys(const std::vector<SDL_Keycode>& keys);
    // Empty while every line of the sound log reached its file; else one line naming the log
    // and why (a full disk), and nothing more is logged.
    const std::string& LogError() const { return _logError; }

private:
    void Log(const host::SoundStart& start);

    const host::Scene* _scene = nullptr;
    host::Settings _settings;
    std::unique_ptr<host::Audio> _audio;
    std::ofstream _log;
    std::string _logFile;
    std::string _logError;
};

}  // namespace app
