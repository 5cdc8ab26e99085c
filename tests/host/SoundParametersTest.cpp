// The sound bank's data: every sound of the game's file loads, and a bad value stops with one
// line naming the file, the JSON path and what was expected.
#include "host/audio/SoundParameters.h"

#include "host/audio/MusicParameters.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "host/SqliteTesting.h"
#include "host/audio/Synthesiser.h"
#include "host/data/AssetLibrary.h"
#include "host/data/DataReader.h"

namespace host {
namespace {

// Renders each sound of the game's bank at 48000 samples a second and compares its loudest sample
// with the volume in its data. This holds only if Render brings the finished sound to that level,
// whatever its envelope, noise or filter did to it before.
TEST(SoundParameters, TheGamesBankLoadsAndEverySoundIsMadeInFull) {
    AssetLibrary assets(HEAPFALL_SOURCE_DATA_DIR);
    const auto sounds = SoundParameters::LoadFile(assets, "sounds.json");
    // An empty bank would pass the loop below without checking anything, so it ends the test here.
    ASSERT_FALSE(sounds.empty());
    for (const SoundParameters& s : sounds) {
        SCOPED_TRACE(s.name);
        const auto samples = Synthesiser::Render(s, 48000);
        float peak = 0;
        for (float v : samples) {
            // The largest swing may be a negative one: samples of 0.2 and -0.6 give a peak of 0.6.
            peak = std::max(peak, std::fabs(v));
        }
        EXPECT_FLOAT_EQ(peak, s.volume);
        // Two sounds at 0.7 whose peaks meet add up to 1.4. The loader itself takes volumes up to
        // 1, so this tighter limit on the game's own data is kept here alone.
        EXPECT_LE(s.volume, 0.7f) << "two loud sounds at once must fit the headroom undimmed";
    }
}

// A JSON text and the whole message that loading it must give. Both tests below use it, so the
// path in the message has to match the file name the test writes, s.json or m.json.
struct BadCase {
    const char* json;
    const char* error;
};

// Writes each text to the same scratch file and compares the thrown message word for word. A
// number in the path is an index from 0: of two sounds named "a" the second is refused, at
// /1/name.
TEST(SoundParameters, BadValuesStopWithTheirPlace) {
    // Attack, decay and hold of 4 make 12 seconds, over the limit of 10. The error is put on
    // release, which that text leaves out, so the message has no "got" part; with release given as
    // 0 it ends in "got number 0".
    const BadCase cases[] = {
        {R"({"name": "a"})", "data/s.json: /: expected an array, got object {\"name\":\"a\"}"},
        {R"([{"name": "a", "pitch": 2}])", "data/s.json: /0/pitch: expected a known field name"},
        {R"([{"name": "a", "waveform": "Organ"}])",
         "data/s.json: /0/waveform: expected one of the names of this enumeration, got string "
         "\"Organ\""},
        {R"([{"volume": 0.5}])", "data/s.json: /0/name: expected a name"},
        {R"([{"name": "a"}, {"name": "a"}])",
         "data/s.json: /1/name: expected a sound name not used before, got string \"a\""},
        {R"([{"name": "a", "frequency": 5}])",
         "data/s.json: /0/frequency: expected a frequency from 20 to 24000 Hz, got number 5"},
        {R"([{"name": "a", "endFrequency": 90000}])",
         "data/s.json: /0/endFrequency: expected 0 or a frequency from 20 to 24000 Hz, got "
         "number 90000"},
        {R"([{"name": "a", "notes": [0, 60]}])",
         "data/s.json: /0/notes: expected semitones from -48 to 48, got array [0,60]"},
        {R"([{"name": "a", "notes": [0], "noteSeconds": 0}])",
         "data/s.json: /0/noteSeconds: expected a note length from 0.001 to 10 seconds, got "
         "number 0"},
        {R"([{"name": "a", "noise": 1.5}])",
         "data/s.json: /0/noise: expected a share from 0 to 1, got number 1.5"},
        {R"([{"name": "a", "hold": -1}])",
         "data/s.json: /0/hold: expected 0 to 10 seconds, got number -1"},
        // Each part is fine on its own; together far too long to make.
        {R"([{"name": "a", "attack": 4, "decay": 4, "hold": 4}])",
         "data/s.json: /0/release: expected attack + decay + hold + release above 0 and at most "
         "10 seconds"},
        {R"([{"name": "a", "attack": 0, "decay": 0, "hold": 0, "release": 0}])",
         "data/s.json: /0/release: expected attack + decay + hold + release above 0 and at most "
         "10 seconds, got number 0"},
        {R"([{"name": "a", "sustain": 2}])",
         "data/s.json: /0/sustain: expected a level from 0 to 1, got number 2"},
        {R"([{"name": "a", "lowPass": 3}])",
         "data/s.json: /0/lowPass: expected 0 or a frequency from 20 to 24000 Hz, got number 3"},
        {R"([{"name": "a", "volume": 0}])",
         "data/s.json: /0/volume: expected a level above 0 and at most 1, got number 0"},
        {R"([{"name": "a", "voices": 0}])",
         "data/s.json: /0/voices: expected 1 to 16 voices, got number 0"},
    };
    host::TempDir dir;
    AssetLibrary assets(dir.path());
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.json);
        // The stream is a temporary, so the text is flushed and the file closed at the end of this
        // statement, before LoadFile reads it.
        std::ofstream(dir.path() / "s.json", std::ios::trunc) << c.json;
        try {
            SoundParameters::LoadFile(assets, "s.json");
            // Reached only when nothing was thrown. It records a failure and lets the loop go on
            // to the next case.
            ADD_FAILURE() << "loaded";
        } catch (const DataError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
    std::filesystem::remove(dir.path() / "s.json");
    // The folder is empty again: a missing file must be an error of the same type, not an empty
    // bank.
    EXPECT_THROW(SoundParameters::LoadFile(assets, "s.json"), DataError);
}

// The music loop's data: the game's loop loads and sounds, and a bad value stops with its place.
TEST(MusicParameters, TheGamesLoopLoadsAndBadValuesStopWithTheirPlace) {
    AssetLibrary game(HEAPFALL_SOURCE_DATA_DIR);
    const MusicParameters music = MusicParameters::LoadFile(game, "music.json");
    EXPECT_FALSE(music.voices.empty());
    EXPECT_LE(music.volume, 0.25f) << "a light loop, well under the effects";

    // A tempo of 30 is just within its range, so the second case is refused for its steps: at two
    // seconds a beat, 64 steps run past 60 seconds. A loop of 8 steps has places 0 to 7, so a note
    // at 8 is one past the end.
    const BadCase cases[] = {
        {R"({"tempo": 10})",
         "data/m.json: /tempo: expected 30 to 300 beats a minute, got number 10"},
        {R"({"tempo": 30, "steps": 64})",
         "data/m.json: /steps: expected at least one step, and a loop of at most 60 seconds, got "
         "number 64"},
        {R"({"duck": 2})", "data/m.json: /duck: expected a share from 0 to 1, got number 2"},
        {R"({"voices": [{"instrument": {"name": "a", "volume": 3}}]})",
         "data/m.json: /voices/0/instrument/volume: expected a level above 0 and at most 1, got "
         "number 3"},
        {R"({"steps": 8, "voices": [{"instrument": {"name": "a"}, "notes": [{"at": 8}]}]})",
         "data/m.json: /voices/0/notes/0/at: expected a step of the loop, 0 to 7, got number 8"},
        {R"({"voices": [{"instrument": {"name": "a"}, "notes": [{"length": 0}]}]})",
         "data/m.json: /voices/0/notes/0/length: expected 1 to 32 steps, got number 0"},
    };
    host::TempDir dir;
    AssetLibrary assets(dir.path());
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.json);
        std::ofstream(dir.path() / "m.json", std::ios::trunc) << c.json;
        try {
            MusicParameters::LoadFile(assets, "m.json");
            ADD_FAILURE() << "loaded";
        } catch (const DataError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}

}  // namespace
}  // namespace host
