#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <optional>

#include "host/audio/MusicParameters.h"
#include "host/audio/SoundParameters.h"

namespace host {

// One sound as it started.
struct SoundStart {
    std::string sound;
    float volume = 1;    // as the game asked, 0..1 of the sound's own level
    float pitch = 1;     // playback rate: 2 is an octave up and half as long
    float gain = 1;      // what it started at: `volume`, less when the mix had no room
    int channel = 0;     // the voice it took
    double seconds = 0;  // its length at this pitch (0 for a sound not in the bank)
    int64_t frame = 0;   // output frames mixed before it was asked for
};

// The sounds the game plays, through a mixer (MixerAudio) or a recording sink that plays
// nothing (RecordingAudio; tests and headless runs). This base keeps the voices: at most
// `voices` of one sound at once (a new one takes the place of the oldest), at most kChannels
// in all (the oldest gives way), and the loudest samples of everything playing adding up to
// at most kHeadroom of full scale, so the mix never clips: a new sound plays at the level it
// asks for and the ones already playing are turned down (ducked) to make room.
//
// A music loop, where one is set and switched on, plays on a channel of its own under the
// sounds: at its own level while none plays and at its `duck` share of it while any does,
// which the headroom leaves room for. It is made only when first wanted (an output may make
// it on a worker and start it a few frames later), stops while muted, and holds while paused.
class Audio {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 16;
    static constexpr float kHeadroom = 0.9f;

    Audio() = default;
    virtual ~Audio() = default;
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // The audio the game plays through. Set by whoever owns it (the program or a test); never
    // null: before anything is set it is a process-wide one that plays nothing.
    static Audio& Current();
    static void SetCurrent(Audio* audio);

    // The sounds that Play can name. Loading the same list again changes nothing; another
    // list stops what plays and replaces the bank. An output that makes its sounds ahead
    // (MixerAudio) makes the list's first `soonest` apart and first, so the first sounds
    // played wait for those alone rather than for the whole bank.
    void Load(std::vector<SoundParameters> sounds, size_t soonest = 0);
    const SoundParameters* Find(std::string_view name) const;

    // Starts `sound` at `volume` (0..1) and `pitch`. Nothing plays while muted or paused.
    // A name the bank does not hold still takes a voice for no time (the recording sink
    // records it; a mixer plays nothing).
    void Play(std::string_view sound, float volume = 1.0f, float pitch = 1.0f);
    void StopAll();

    // Muting stops what plays.
    void SetMuted(bool muted);
    bool Muted() const { return _muted; }
    // While the window is hidden: what plays holds still and resumes where it was.
    void SetPaused(bool paused);
    bool Paused() const { return _paused; }

    // Called for every sound that starts (the program's --sound-log).
    void SetStartListener(std::function<void(const SoundStart&)> listener) {
        _listener = std::move(listener);
    }

    // The loudest the mix can get now: the voices' peaks times their gains (the music's too),
    // added up.
    float PeakBound() const;

    // The loop the music switch plays; nothing is made yet.
    void SetMusic(MusicParameters music);
    bool HasMusic() const { return _music.has_value(); }
    void SetMusicOn(bool on);
    bool MusicOn() const { return _musicOn; }
    // Whether the output plays the loop now, and at what gain (1: its own level).
    bool MusicPlaying() const { return _musicPlaying; }
    float MusicGain() const { return _musicGain; }
    // Once a frame: starts the loop once it is made, and sets its level under the sounds.
    void Update();

protected:
    virtual void OnLoad(const std::vector<SoundParameters>& sounds, size_t soonest) = 0;
    // `sound` is null for a name the bank does not hold. An output may set `start.frame`
    // closer to the moment the sound goes in.
    virtual void StartVoice(SoundStart& start, const SoundParameters* sound) = 0;
    virtual void SetVoiceGain(int channel, float gain) = 0;
    virtual void StopVoice(int channel) = 0;
    virtual bool VoicePlaying(int channel) const = 0;
    virtual void OnPaused(bool paused) = 0;
    // Output frames mixed since the audio opened.
    virtual int64_t FramesMixed() const = 0;
    // The music: whether the loop is made (an output may start making it when first asked),
    // and playing it on its own channel.
    virtual bool MusicReady(const MusicParameters&) { return true; }
    virtual void StartMusic(float) {}
    virtual void SetMusicGain(float) {}
    virtual void StopMusic() {}

private:
    struct Voice {
        std::string sound;
        float peak = 0;  // the sound's loudest sample
        float gain = 0;
        uint64_t order = 0;  // higher started later
        bool used = false;
    };

    int ChannelFor(std::string_view sound, int voicesOfSound);
    void Release(int channel);
    void MakeRoom(int channel, float needed, float headroom);
    bool AnyVoicePlaying();
    // What the sounds may add up to beside the music playing under them.
    float SoundHeadroom() const;
    void ShowMusic();

    std::vector<SoundParameters> _sounds;
    std::array<Voice, kChannels> _voices{};
    uint64_t _started = 0;
    bool _muted = false;
    bool _paused = false;
    std::function<void(const SoundStart&)> _listener;
    std::optional<MusicParameters> _music;
    bool _musicOn = false;
    bool _musicPlaying = false;
    float _musicGain = 1.0f;
};

}  // namespace host
