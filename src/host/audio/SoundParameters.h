#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace host {

template <class T>
class RecordBuilder;
class AssetLibrary;

enum class Waveform { Sine, Square, Triangle, Saw, Noise };

// Scene data names the waveform; the loader finds this by argument-dependent lookup.
bool ParseEnum(std::string_view name, Waveform& value);

// How one sound is made (see Synthesiser): a tone that slides from `frequency` to
// `endFrequency`, steps through `notes`, wobbles with a vibrato, is mixed with noise, shaped by
// an attack-decay-hold-release envelope and filtered. The result is scaled so its loudest
// sample is `volume`, which is what the mix's headroom counts.
struct SoundParameters {
    std::string name;
    Waveform waveform = Waveform::Sine;
    float frequency = 440.0f;    // Hz at the start
    float endFrequency = 0.0f;   // Hz at the end, reached by an even glide in pitch; 0: none
    std::vector<int32_t> notes;  // semitones above the slide, one after another; empty: one
    float noteSeconds = 0.1f;    // length of each of `notes`; the last one holds
    float vibratoDepth = 0.0f;   // semitones either way
    float vibratoRate = 0.0f;    // Hz
    float noise = 0.0f;          // share of white noise in the mix, 0..1
    float attack = 0.005f;       // seconds from silence to the peak
    float decay = 0.05f;         // seconds from the peak down to `sustain`
    float sustain = 0.6f;        // level held after the decay, 0..1 of the peak
    float hold = 0.05f;          // seconds at `sustain`
    float release = 0.1f;        // seconds from `sustain` to silence
    float lowPass = 0.0f;        // Hz; 0: no low-pass filter
    float lowPassEnd = 0.0f;     // Hz the low-pass cutoff glides to; 0: it stays
    float highPass = 0.0f;       // Hz; 0: no high-pass filter
    float volume = 0.5f;         // loudest sample, 0..1 of full scale
    int32_t voices = 4;          // at most this many of the sound at once

    static void Describe(RecordBuilder<SoundParameters>& r);

    bool operator==(const SoundParameters&) const = default;

    // Seconds from start to silence.
    float Length() const { return attack + decay + hold + release; }

    // The first field out of range, with what it should be (empty `field` when all are good).
    struct Problem {
        std::string field;
        std::string expected;
    };
    Problem Check() const;

    // Reads and checks a list of sounds (a JSON array of these records) from a file of the
    // data folder, e.g. "sounds.json". Throws DataError naming the file, the JSON path and
    // what was expected; names must be unique.
    static std::vector<SoundParameters> LoadFile(AssetLibrary& assets, const std::string& file);
};

}  // namespace host
