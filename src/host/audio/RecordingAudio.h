#pragma once

#include <array>
#include <functional>
#include <vector>

#include "host/audio/Audio.h"

namespace host {

// Audio with no device: it keeps every sound that starts, for tests and headless runs to
// read (unless told not to keep them, for a long run that only logs them). A voice plays for
// its sound's length on the clock it is given (seconds of real time; a scene's
// Time().unscaledTime), so voice limits and ducking behave as with a mixer.
class RecordingAudio final : public Audio {
public:
    explicit RecordingAudio(std::function<double()> clock = {}, bool keep = true)
        : _clock(std::move(clock)), _keep(keep) {}
    void SetClock(std::function<double()> clock) { _clock = std::move(clock); }

    // Every sound started, in order.
    const std::vector<SoundStart>& PlayedSounds() const { return _played; }
    void ClearPlayed() { _played.clear(); }
    // The gain a channel's voice plays at now (after any ducking); 0 for a silent channel.
    float GainOf(int channel) const;

protected:
    void OnLoad(const std::vector<SoundParameters>&, size_t) override {}
    void StartVoice(SoundStart& start, const SoundParameters* sound) override;
    void SetVoiceGain(int channel, float gain) override;
    void StopVoice(int channel) override;
    bool VoicePlaying(int channel) const override;
    void OnPaused(bool paused) override;
    int64_t FramesMixed() const override;

private:
    double Now() const { return _clock ? _clock() : 0.0; }

    struct Voice {
        double end = 0;  // clock time it stops
        float gain = 0;
    };
    std::function<double()> _clock;
    bool _keep;
    std::array<Voice, kChannels> _voices{};
    std::vector<SoundStart> _played;
    double _pausedAt = -1;
};

}  // namespace host
