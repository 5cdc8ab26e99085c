#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/audio/SoundParameters.h"

namespace host {

template <class T>
class RecordBuilder;
class AssetLibrary;

// One note of a loop: it starts `at` steps into the loop, `note` semitones above its voice's
// instrument, and lasts `length` steps (its release rings on after, into the loop's start).
struct MusicNote {
    int32_t at = 0;
    int32_t note = 0;
    int32_t length = 1;

    static void Describe(RecordBuilder<MusicNote>& r);
    bool operator==(const MusicNote&) const = default;
};

// One part of a loop: an instrument (a sound, played at each note's pitch) and its notes.
struct MusicVoice {
    SoundParameters instrument;
    std::vector<MusicNote> notes;

    static void Describe(RecordBuilder<MusicVoice>& r);
    bool operator==(const MusicVoice&) const = default;
};

// A music loop made like the sounds (see Synthesiser::RenderLoop): `steps` steps of
// 1 / `stepsPerBeat` beat at `tempo` beats a minute, its voices mixed and scaled so its
// loudest sample is `volume`. Under the effects it plays at `duck` of that.
struct MusicParameters {
    float tempo = 100.0f;
    int32_t stepsPerBeat = 2;
    int32_t steps = 32;
    float volume = 0.2f;
    float duck = 0.5f;
    std::vector<MusicVoice> voices;

    static void Describe(RecordBuilder<MusicParameters>& r);
    bool operator==(const MusicParameters&) const = default;

    double StepSeconds() const { return 60.0 / tempo / stepsPerBeat; }
    double Length() const { return StepSeconds() * steps; }

    // Reads and checks a loop from a file of the data folder, e.g. "music.json". Throws
    // DataError naming the file, the JSON path and what was expected.
    static MusicParameters LoadFile(AssetLibrary& assets, const std::string& file);
};

}  // namespace host
