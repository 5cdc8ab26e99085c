#pragma once

#include <vector>

#include "host/audio/SoundParameters.h"

namespace host {

// Makes a sound from its parameters, so the game ships no recorded files. The same
// parameters give the same samples on every run (the noise is seeded from the sound's name).
class Synthesiser {
public:
    // Mono samples at `sampleRate`, SoundParameters::Length() long, the loudest exactly
    // `volume` (all zero only for a sound that is silent throughout).
    static std::vector<float> Render(const SoundParameters& sound, int sampleRate);

    // `samples` played `pitch` times as fast (2: an octave up, half as long), by linear
    // interpolation; the last sample is the source's last.
    static std::vector<float> Resample(const std::vector<float>& samples, float pitch);
};

}  // namespace host
