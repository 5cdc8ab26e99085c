/*
 * Chooses a channel for each sound, shares the level between the voices and runs the music, while
 * the virtual calls do the playing. Play picks a channel, releases it, fits the new gain under the
 * headroom, turns the others down and only then starts the voice. Outputs don't report that a
 * sound has ended, so `used` can be out of date until ChannelFor or AnyVoicePlaying asks
 * VoicePlaying. Play, Update and the mute and music setters end in ShowMusic, which starts the
 * loop and sets its gain.
 */
#include "host/audio/Audio.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace host {

namespace {

// Plays nothing: the audio before any other is set.
class SilentAudio final : public Audio {
protected:
    void OnLoad(const std::vector<SoundParameters>&, size_t) override {}
    void StartVoice(SoundStart&, const SoundParameters*) override {}
    void SetVoiceGain(int, float) override {}
    void StopVoice(int) override {}
    bool VoicePlaying(int) const override { return false; }
    void OnPaused(bool) override {}
    int64_t FramesMixed() const override { return 0; }
};

std::atomic<Audio*> g_current{nullptr};

// Built on first use, so it is there even for a call made while other statics are being
// initialised.
Audio& Fallback() {
    static SilentAudio fallback;
    return fallback;
}

}  // namespace

Audio& Audio::Current() {
    Audio* audio = g_current.load(std::memory_order_acquire);
    return audio != nullptr ? *audio : Fallback();
}

void Audio::SetCurrent(Audio* audio) {
    // The pointer is borrowed: its owner has to pass null here before destroying the object, which
    // brings the silent fallback back. The release pairs with the acquire in Current, so a thread
    // that sees the pointer also sees the finished object.
    g_current.store(audio, std::memory_order_release);
}

void Audio::Load(std::vector<SoundParameters> sounds, size_t soonest) {
    if (sounds == _sounds) {
        return;
    }
    // Voices stop before OnLoad because an output may free the samples they play from, as
    // MixerAudio does.
    StopAll();
    _sounds = std::move(sounds);
    OnLoad(_sounds, std::min(soonest, _sounds.size()));
}

const SoundParameters* Audio::Find(std::string_view name) const {
    for (const SoundParameters& s : _sounds) {
        if (s.name == name) {
            return &s;
        }
    }
    return nullptr;
}

void Audio::Play(std::string_view sound, float volume, float pitch) {
    if (_muted || _paused) {
        return;
    }
    // A volume that is not finite plays at 0 but still takes a voice. Pitch has to be above 0,
    // since the length is divided by it and MixerAudio takes its logarithm.
    volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    pitch = std::isfinite(pitch) && pitch > 0 ? pitch : 1.0f;
    const SoundParameters* parameters = Find(sound);
    const int channel = ChannelFor(sound, parameters ? parameters->voices : kChannels);
    Release(channel);

    const float peak = parameters ? parameters->volume : 0.0f;
    const float headroom = SoundHeadroom();
    float gain = volume;
    // A sound of peak 0.8 asked for at full volume under a headroom of 0.7 starts at 0.7 / 0.8 =
    // 0.875.
    if (peak * gain > headroom) {
        gain = headroom / peak;
    }
    MakeRoom(channel, peak * gain, headroom);

    Voice& voice = _voices[static_cast<size_t>(channel)];
    voice = {std::string(sound), peak, gain, ++_started, true};
    const double seconds = parameters ? parameters->Length() / pitch : 0.0;
    SoundStart start{voice.sound, volume, pitch, gain, channel, seconds, FramesMixed()};
    StartVoice(start, parameters);
    if (_listener) {
        _listener(start);
    }
    // Comes after the voice is marked used, so the music ducks for this sound at once and not at
    // the next Update.
    ShowMusic();
}

// The sound's oldest voice when it has all its voices, else a free channel, else the oldest
// voice of all.
int Audio::ChannelFor(std::string_view sound, int voicesOfSound) {
    int count = 0, oldestOfSound = -1, oldest = -1, free = -1;
    for (int c = 0; c < kChannels; ++c) {
        Voice& v = _voices[static_cast<size_t>(c)];
        if (v.used && !VoicePlaying(c)) {
            v.used = false;  // it ended by itself
        }
        if (!v.used) {
            if (free < 0) {
                free = c;
            }
            continue;
        }
        if (v.sound == sound) {
            ++count;
            if (oldestOfSound < 0 || v.order < _voices[static_cast<size_t>(oldestOfSound)].order) {
                oldestOfSound = c;
            }
        }
        if (oldest < 0 || v.order < _voices[static_cast<size_t>(oldest)].order) {
            oldest = c;
        }
    }
    // With a limit of 2 and the sound on channels 3 (order 7) and 5 (order 4), channel 5 is taken
    // even if others are free.
    if (count >= voicesOfSound) {
        return oldestOfSound;
    }
    return free >= 0 ? free : oldest;
}

void Audio::Release(int channel) {
    Voice& v = _voices[static_cast<size_t>(channel)];
    if (v.used) {
        StopVoice(channel);
        v.used = false;
    }
}

// Turns the other voices down by one factor so that `needed` more fits under the headroom.
void Audio::MakeRoom(int channel, float needed, float headroom) {
    float others = 0;
    for (int c = 0; c < kChannels; ++c) {
        const Voice& v = _voices[static_cast<size_t>(c)];
        if (c != channel && v.used) {
            others += v.peak * v.gain;
        }
    }
    if (others + needed <= headroom || others <= 0) {
        return;
    }
    // Others adding up to 0.8 with 0.3 needed under 0.9 get the factor 0.6 / 0.8 = 0.75. Voices
    // turned down here are not turned up again when the new sound ends. Ended voices don't count,
    // as ChannelFor has just cleared them.
    const float factor = std::max(0.0f, headroom - needed) / others;
    for (int c = 0; c < kChannels; ++c) {
        Voice& v = _voices[static_cast<size_t>(c)];
        if (c == channel || !v.used) {
            continue;
        }
        v.gain *= factor;
        if (v.gain <= 0) {
            Release(c);
        } else {
            SetVoiceGain(c, v.gain);
        }
    }
}

void Audio::StopAll() {
    for (int c = 0; c < kChannels; ++c) {
        Release(c);
    }
}

void Audio::SetMuted(bool muted) {
    _muted = muted;
    if (muted) {
        StopAll();
    }
    ShowMusic();
}

void Audio::SetPaused(bool paused) {
    if (paused != _paused) {
        _paused = paused;
        OnPaused(paused);
    }
}

float Audio::PeakBound() const {
    float sum = _musicPlaying ? _music->volume * _musicGain : 0.0f;
    for (int c = 0; c < kChannels; ++c) {
        const Voice& v = _voices[static_cast<size_t>(c)];
        if (v.used && VoicePlaying(c)) {
            sum += v.peak * v.gain;
        }
    }
    return sum;
}

float Audio::SoundHeadroom() const {
    // Counts the music at its ducked level, the one ShowMusic gives it while a sound plays: volume
    // 0.5 and duck 0.4 leave 0.9 - 0.2 = 0.7.
    return _musicPlaying ? kHeadroom - _music->volume * _music->duck : kHeadroom;
}

bool Audio::AnyVoicePlaying() {
    for (int c = 0; c < kChannels; ++c) {
        Voice& v = _voices[static_cast<size_t>(c)];
        if (v.used && !VoicePlaying(c)) {
            v.used = false;
        }
        if (v.used) {
            return true;
        }
    }
    return false;
}

void Audio::SetMusic(MusicParameters music) {
    if (_music && *_music == music) {
        return;
    }
    // Stopping first keeps the rule that `_musicPlaying` is true only for the loop in `_music`,
    // and makes ShowMusic ask MusicReady for the new one.
    if (_musicPlaying) {
        StopMusic();
        _musicPlaying = false;
    }
    _music = std::move(music);
    ShowMusic();
}

void Audio::SetMusicOn(bool on) {
    _musicOn = on;
    ShowMusic();
}

void Audio::Update() {
    ShowMusic();
}

// Brings the output's music in line with the switches and the sounds playing.
void Audio::ShowMusic() {
    const bool wanted = _music && _musicOn && !_muted;
    if (!wanted) {
        if (_musicPlaying) {
            StopMusic();
            _musicPlaying = false;
        }
        return;
    }
    const float gain = AnyVoicePlaying() ? _music->duck : 1.0f;
    if (!_musicPlaying) {
        // A loop that isn't ready leaves the state untouched, so the next Update asks again.
        if (!MusicReady(*_music)) {
            return;
        }
        _musicGain = gain;
        _musicPlaying = true;
        StartMusic(gain);
    } else if (gain != _musicGain) {
        _musicGain = gain;
        SetMusicGain(gain);
    }
}

}  // namespace host
