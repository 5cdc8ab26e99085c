/*
 * Simulates voices with a clock instead of a device: each start stores the time its voice will
 * end, and comparing that with the clock tells whether it still plays.
 */
#include "host/audio/RecordingAudio.h"

#include <cmath>

namespace host {

void RecordingAudio::StartVoice(SoundStart& start, const SoundParameters*) {
    _voices[static_cast<size_t>(start.channel)] = {Now() + start.seconds, start.gain};
    if (_keep) {
        _played.push_back(start);
    }
}

void RecordingAudio::SetVoiceGain(int channel, float gain) {
    _voices[static_cast<size_t>(channel)].gain = gain;
}

void RecordingAudio::StopVoice(int channel) {
    _voices[static_cast<size_t>(channel)] = {};
}

bool RecordingAudio::VoicePlaying(int channel) const {
    // While paused, time stands still at the moment of the pause.
    const double now = _pausedAt >= 0 ? _pausedAt : Now();
    return now < _voices[static_cast<size_t>(channel)].end;
}

float RecordingAudio::GainOf(int channel) const {
    return VoicePlaying(channel) ? _voices[static_cast<size_t>(channel)].gain : 0.0f;
}

void RecordingAudio::OnPaused(bool paused) {
    // Paused voices keep what they have left; the clock runs on.
    if (paused) {
        _pausedAt = Now();
        return;
    }
    // A voice ending at 5, paused at 3 and resumed at 10, now ends at 12, with its 2 seconds still
    // left.
    const double held = Now() - _pausedAt;
    for (Voice& v : _voices) {
        if (v.end > _pausedAt) {
            v.end += held;
        }
    }
    _pausedAt = -1;
}

int64_t RecordingAudio::FramesMixed() const {
    return static_cast<int64_t>(std::llround(Now() * kSampleRate));
}

}  // namespace host
