/*
 * Sets up sound and settings for one run and publishes both through static Current pointers until
 * the session is destroyed. The static loaders produce the sound and music parameters that the
 * constructor then takes over. The constructor settles on a real mixer or a silent recorder, so
 * later code has an audio object either way. Mute keys go through the game's controllers, while
 * sound starts come back from the audio object to be logged.
 */
#include "app/AudioSession.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "host/Log.h"
#include "host/audio/MixerAudio.h"
#include "host/data/DataReader.h"
#include "host/scene/Scene.h"
#include "presentation/MusicController.h"
#include "presentation/SoundController.h"

namespace app {

std::vector<host::SoundParameters> AudioSession::LoadSounds(host::AssetLibrary& assets) {
    std::vector<host::SoundParameters> sounds =
        host::SoundParameters::LoadFile(assets, "sounds.json");
    // Extra sounds in the file are accepted; the first required name that is absent ends the load.
    for (std::string_view name : game::SoundController::SoundNames()) {
        const bool found = std::any_of(sounds.begin(), sounds.end(),
                                       [name](const auto& s) { return s.name == name; });
        if (!found) {
            throw host::DataError("data/sounds.json: /: expected a sound named \"" +
                                  std::string(name) + "\" (the game plays it)");
        }
    }
    return sounds;
}

host::MusicParameters AudioSession::LoadMusic(host::AssetLibrary& assets) {
    return host::MusicParameters::LoadFile(assets, "music.json");
}

AudioSession::AudioSession(std::vector<host::SoundParameters> sounds, host::MusicParameters music,
                           bool windowed, bool playersOwn,
                           const std::optional<std::string>& soundLog) {
    if (soundLog) {
        _logFile = *soundLog;
        _log.open(*soundLog, std::ios::trunc);
        if (!_log) {
            throw std::runtime_error("cannot write the sound log " + *soundLog);
        }
    }
    std::string warning;
    if (windowed) {
        _settings = host::Settings::OpenFile(host::DefaultSettingsPath(), &warning);
        if (!warning.empty()) {
            host::WarnLog(warning);
        }
        // Settings are still read from the player's file here, but changes made during this run
        // stay in memory.
        if (!playersOwn) {
            _settings.KeepChangesInMemory();
        }
        std::string error;
        _audio = host::MixerAudio::Open(&error);
        if (!_audio) {
            host::WarnLog("heapfall: no sound: " + error);
        }
    }
    // Reached both without a window and when the mixer failed to open. The clock callback reads
    // _scene on each call, giving 0 while it is null.
    if (!_audio) {
        // Plays nothing, but keeps voices on the scene's clock as a mixer would; the sounds
        // are only logged, not kept, however long the run.
        _audio = std::make_unique<host::RecordingAudio>(
            [this] { return _scene ? _scene->Time().unscaledTime : 0.0; }, false);
    }
    // The sounds of the first seconds are made first, so the first tap waits for them alone.
    const auto& first = game::SoundController::FirstSounds();
    // Stable, so file order survives within both groups: a, b, c, d with b and d wanted first
    // becomes b, d, a, c, and count is 2.
    const auto soonest = std::stable_partition(sounds.begin(), sounds.end(), [&](const auto& s) {
        return std::find(first.begin(), first.end(), s.name) != first.end();
    });
    const auto count = static_cast<size_t>(soonest - sounds.begin());
    _audio->Load(std::move(sounds), count);
    if (windowed && playersOwn) {
        _audio->SetMusic(std::move(music));  // made once the game first asks for it
    }
    if (_log.is_open()) {
        // The callback holds this, so the session must stay at the same address while the audio
        // can call it.
        _audio->SetStartListener([this](const host::SoundStart& start) { Log(start); });
    }
    host::Settings::SetCurrent(&_settings);
    host::Audio::SetCurrent(_audio.get());
}

AudioSession::~AudioSession() {
    // Cleared before the members they point to are destroyed.
    host::Audio::SetCurrent(nullptr);
    host::Settings::SetCurrent(nullptr);
}

void AudioSession::HandleKeys(const std::vector<SDL_Keycode>& keys) {
    // A key listed twice toggles twice; without a live controller it does nothing.
    for (SDL_Keycode key : keys) {
        if (key == SDLK_m) {
            if (game::SoundController* sound = game::SoundController::instance.Get()) {
                sound->ToggleSound();
            }
        }
        if (key == SDLK_n) {
            if (game::MusicController* music = game::MusicController::instance.Get()) {
                music->ToggleMusic();
            }
        }
    }
}

void AudioSession::Log(const host::SoundStart& start) {
    const nlohmann::json line{
        {"frame", _scene ? _scene->Time().frameCount : 0},
        {"time", _scene ? _scene->Time().time : 0.0},
        {"sound", start.sound},
        {"volume", start.volume},
        {"pitch", start.pitch},
        {"gain", start.gain},
        {"seconds", start.seconds},
        {"sample", start.frame},
    };
    // After the first failure later lines are dropped, so the original message is kept.
    if (!_logError.empty()) {
        return;
    }
    // Reset so an older, unrelated error is not reported as the cause.
    errno = 0;
    _log << line.dump() << "\n";
    // Flushing each line makes a failed write show up at this check instead of later.
    _log.flush();
    if (!_log) {
        _logError = "cannot write the sound log " + _logFile + " (" +
                    (errno != 0 ? std::strerror(errno) : "write failed") + ")";
    }
}

}  // namespace app
