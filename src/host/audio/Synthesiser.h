#pragma once

#include <vector>

#include "host/audio/MusicParameters.h"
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

    // A loop of music.Length() seconds: every note of every voice, its instrument at the
    // note's pitch held for the note's length, a tail that rings past the loop's end wrapped
    // round to its start, so it repeats without a seam; the loudest sample exactly
    // `music.volume` (all zero for a loop without notes).
    static std::vector<float> RenderLoop(const MusicParameters& music, int sampleRate);
};

}  // namespace host
