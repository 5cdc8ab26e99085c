/*
 * Computes audio samples from parameter records and a sample rate. For each sample, Render works
 * out a pitch, advances the oscillator phase, mixes in noise, filters and applies the envelope; a
 * second pass scales the buffer to the wanted volume. RenderLoop calls Render for each note with a
 * retuned copy of the instrument, adds the results into a circular buffer and scales that again.
 * Resample works on samples already made. Phase, filter and noise state are locals of Render, so
 * no call affects another.
 */
#include "host/audio/Synthesiser.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace host {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// xorshift64*: cheap, and the same numbers on every standard library.
class Noise {
public:
    explicit Noise(const std::string& seed) {
        for (char c : seed) {
            _state = (_state ^ static_cast<uint8_t>(c)) * 0x100000001b3ull;  // FNV-1a
        }
        // Shifts and xors turn a state of 0 into 0 forever; setting the lowest bit rules that out.
        _state |= 1;
    }
    float Next() {
        _state ^= _state >> 12;
        _state ^= _state << 25;
        _state ^= _state >> 27;
        const uint64_t r = _state * 0x2545f4914f6cdd1dull;
        // The top 24 bits fit a float exactly. Divided by 2^23 they span 0 to just under 2, so the
        // result spans -1 to just under 1.
        return static_cast<float>(static_cast<double>(r >> 40) / static_cast<double>(1 << 23)) -
               1.0f;
    }

private:
    uint64_t _state = 0xcbf29ce484222325ull;
};

float Oscillator(Waveform waveform, double phase) {
    const double p = phase - std::floor(phase);
    switch (waveform) {
        case Waveform::Sine:
            return static_cast<float>(std::sin(kTwoPi * p));
        case Waveform::Square:
            return p < 0.5 ? 1.0f : -1.0f;
        case Waveform::Triangle:
            // Rises from -1 at p = 0 to 1 at p = 0.5, then falls back; p = 0.25 and p = 0.75 both
            // give 0.
            return static_cast<float>(p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p);
        case Waveform::Saw:
            return static_cast<float>(2.0 * p - 1.0);
        case Waveform::Noise:
            return 0.0f;
    }
    return 0.0f;
}

// Attack to the peak, decay to the sustain level, hold, release to silence.
float Envelope(const SoundParameters& s, double t) {
    // Each stage takes its own length off `t` before the next is tried. A stage of 0 seconds fails
    // its test and is skipped, so its division never runs. With the defaults, t = 0.03 is 0.025
    // into a 0.05 decay to 0.6, giving 1 - 0.4 * 0.5 = 0.8.
    if (t < s.attack) {
        return static_cast<float>(t / s.attack);
    }
    t -= s.attack;
    if (t < s.decay) {
        return static_cast<float>(1.0 - (1.0 - s.sustain) * (t / s.decay));
    }
    t -= s.decay;
    if (t < s.hold) {
        return s.sustain;
    }
    t -= s.hold;
    if (t < s.release) {
        return static_cast<float>(s.sustain * (1.0 - t / s.release));
    }
    return 0.0f;
}

// Share of the way from `from` to `to` Hz at fraction f, evenly in pitch.
double Glide(double from, double to, double f) {
    // Halfway from 220 to 880 Hz is 440, one octave from each, not 550. Both ends must be above 0.
    return from * std::pow(to / from, f);
}

// One-pole smoothing coefficient for a cutoff at `hz`.
float OnePole(double hz, int sampleRate) {
    // The result lies between 0 and 1 and grows with the cutoff: the higher it is, the faster the
    // filter follows its input.
    return static_cast<float>(1.0 - std::exp(-kTwoPi * hz / sampleRate));
}

}  // namespace

std::vector<float> Synthesiser::Render(const SoundParameters& s, int sampleRate) {
    const double length = s.Length();
    const auto count = static_cast<size_t>(std::ceil(length * sampleRate));
    std::vector<float> out(count, 0.0f);
    // Leaves before `length` is used as a divisor.
    if (count == 0) {
        return out;
    }
    Noise noise(s.name);
    const double endHz = s.endFrequency > 0 ? s.endFrequency : s.frequency;
    const double lowEnd = s.lowPassEnd > 0 ? s.lowPassEnd : s.lowPass;
    const float highCoefficient = s.highPass > 0 ? OnePole(s.highPass, sampleRate) : 0.0f;
    double phase = 0;
    float low1 = 0, low2 = 0, highState = 0;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double f = t / length;
        double semitones = 0;
        if (!s.notes.empty()) {
            const auto step = static_cast<size_t>(t / s.noteSeconds);
            // Past the end of the list the last note holds: with three notes of 0.1 s, t = 0.5
            // gives step 5, clamped to index 2.
            semitones += s.notes[std::min(step, s.notes.size() - 1)];
        }
        if (s.vibratoDepth > 0) {
            semitones += s.vibratoDepth * std::sin(kTwoPi * s.vibratoRate * t);
        }
        const double hz = Glide(s.frequency, endHz, f) * std::exp2(semitones / 12.0);
        // Phase is summed step by step because the pitch changes between samples; computing it as
        // hz * t would make the wave jump.
        phase += hz / sampleRate;
        const float white = noise.Next();
        float x = s.waveform == Waveform::Noise
                      ? white
                      : Oscillator(s.waveform, phase) * (1.0f - s.noise) + white * s.noise;
        if (s.highPass > 0) {
            // The state tracks the low part of the signal, and subtracting it leaves the high
            // part.
            highState += highCoefficient * (x - highState);
            x -= highState;
        }
        if (s.lowPass > 0) {
            // Two poles: a steeper slope than one, and still no ringing.
            const float a = OnePole(Glide(s.lowPass, lowEnd, f), sampleRate);
            low1 += a * (x - low1);
            low2 += a * (low1 - low2);
            x = low2;
        }
        out[i] = x * Envelope(s, t);
    }
    float peak = 0;
    for (float v : out) {
        peak = std::max(peak, std::fabs(v));
    }
    // A silent buffer stays at zero instead of being divided by zero. The clamp below stops
    // rounding from pushing the peak over the volume.
    if (peak > 0) {
        const float scale = s.volume / peak;
        for (float& v : out) {
            v = std::clamp(v * scale, -s.volume, s.volume);
        }
    }
    return out;
}

std::vector<float> Synthesiser::RenderLoop(const MusicParameters& music, int sampleRate) {
    const double step = music.StepSeconds();
    const auto count = static_cast<size_t>(std::llround(music.Length() * sampleRate));
    std::vector<float> out(count, 0.0f);
    if (count == 0) {
        return out;
    }
    for (const MusicVoice& voice : music.voices) {
        for (const MusicNote& note : voice.notes) {
            SoundParameters s = voice.instrument;
            const float ratio = std::exp2(static_cast<float>(note.note) / 12.0f);
            s.frequency *= ratio;
            // An `endFrequency` of 0 stays 0, so an instrument without a glide still has none.
            s.endFrequency *= ratio;
            // The hold is stretched so that the release starts when the note's steps end. At a
            // step of 0.3 s, a two-step note with the default attack and decay holds for 0.6 -
            // 0.055 = 0.545 s. A note shorter than attack plus decay gets no hold and overruns its
            // steps.
            s.hold = std::max(0.0f, static_cast<float>(note.length * step) - s.attack - s.decay);
            const std::vector<float> samples = Render(s, sampleRate);
            const auto start = static_cast<size_t>(std::llround(note.at * step * sampleRate));
            for (size_t i = 0; i < samples.size(); ++i) {
                // Samples are added, so overlapping notes mix, and a tail longer than the loop
                // wraps more than once.
                out[(start + i) % count] += samples[i];
            }
        }
    }
    float peak = 0;
    for (float v : out) {
        peak = std::max(peak, std::fabs(v));
    }
    if (peak > 0) {
        const float scale = music.volume / peak;
        for (float& v : out) {
            v = std::clamp(v * scale, -music.volume, music.volume);
        }
    }
    return out;
}

std::vector<float> Synthesiser::Resample(const std::vector<float>& samples, float pitch) {
    // A pitch of 0, below 0 or NaN returns the samples unchanged.
    if (samples.empty() || !(pitch > 0)) {
        return samples;
    }
    const double last = static_cast<double>(samples.size() - 1);
    // Five samples at pitch 2 give floor(4 / 2) + 1 = 3, read at 0, 2 and 4; at pitch 0.5 they
    // give 9.
    const auto count = static_cast<size_t>(std::floor(last / pitch)) + 1;
    std::vector<float> out(count);
    for (size_t i = 0; i < count; ++i) {
        const double at = std::min(static_cast<double>(i) * pitch, last);
        const auto k = static_cast<size_t>(at);
        const auto frac = static_cast<float>(at - static_cast<double>(k));
        // At the final sample there is no neighbour to blend with, so it stands in for its own.
        const float next = k + 1 < samples.size() ? samples[k + 1] : samples[k];
        out[i] = samples[k] + (next - samples[k]) * frac;
    }
    return out;
}

}  // namespace host
