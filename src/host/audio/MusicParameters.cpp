/*
 * Loads a music loop from a JSON data file and refuses values out of range. The Describe functions
 * tie JSON keys to members for FieldTraits to fill in; LoadFile then checks the result from the
 * loop's own fields down to the notes. `steps` has to be checked before the notes, because their
 * limits come from it. The first bad value ends the load through FailAt, which does not return.
 */
#include "host/audio/MusicParameters.h"

#include "host/data/AssetLibrary.h"
#include "host/data/DataReader.h"
#include "host/data/FieldTraits.h"

namespace host {

namespace {
// The messages in LoadFile spell out this limit and the next as text, so they have to change
// together.
constexpr int32_t kWidestNote = 48;
constexpr double kLongestLoop = 60.0;

// Fails at `field` of the record `json` (where it is given) with what was expected.
[[noreturn]] void FailAt(DataReader& reader, const nlohmann::json& json, const std::string& field,
                         const std::string& expected) {
    // Kept in a named variable so that the field's scope is still open when Fail runs. A field
    // absent from the JSON fails without a value to show.
    auto scope = reader.At(field);
    if (json.contains(field)) {
        reader.Fail(expected, json[field]);
    }
    reader.Fail(expected);
}
}  // namespace

void MusicNote::Describe(RecordBuilder<MusicNote>& r) {
    r.Field("at", &MusicNote::at)
        .Field("note", &MusicNote::note)
        .Field("length", &MusicNote::length);
}

void MusicVoice::Describe(RecordBuilder<MusicVoice>& r) {
    r.Field("instrument", &MusicVoice::instrument).Field("notes", &MusicVoice::notes);
}

void MusicParameters::Describe(RecordBuilder<MusicParameters>& r) {
    r.Field("tempo", &MusicParameters::tempo)
        .Field("stepsPerBeat", &MusicParameters::stepsPerBeat)
        .Field("steps", &MusicParameters::steps)
        .Field("volume", &MusicParameters::volume)
        .Field("duck", &MusicParameters::duck)
        .Field("voices", &MusicParameters::voices);
}

MusicParameters MusicParameters::LoadFile(AssetLibrary& assets, const std::string& file) {
    const std::string shown = "data/" + file;
    const nlohmann::json json = DataReader::ParseFile(assets.DataDir() / file, shown);
    DataReader reader(shown, assets);
    MusicParameters music;
    FieldTraits<MusicParameters>::Load(music, json, reader);
    // Written as "not inside the range" so that a NaN, for which every such comparison is false,
    // is refused too; volume and duck do the same.
    if (!(music.tempo >= 30 && music.tempo <= 300)) {
        FailAt(reader, json, "tempo", "30 to 300 beats a minute");
    }
    if (music.stepsPerBeat < 1 || music.stepsPerBeat > 16) {
        FailAt(reader, json, "stepsPerBeat", "1 to 16 steps a beat");
    }
    // At 120 beats a minute and 4 steps a beat a step lasts 0.125 s, so 480 steps fill the 60
    // seconds.
    if (music.steps < 1 || music.Length() > kLongestLoop) {
        FailAt(reader, json, "steps", "at least one step, and a loop of at most 60 seconds");
    }
    if (!(music.volume > 0 && music.volume <= 1)) {
        FailAt(reader, json, "volume", "a level above 0 and at most 1");
    }
    // Unlike the volume, a duck of 0 is allowed: it silences the loop while a sound plays.
    if (!(music.duck >= 0 && music.duck <= 1)) {
        FailAt(reader, json, "duck", "a share from 0 to 1");
    }
    for (size_t v = 0; v < music.voices.size(); ++v) {
        auto voices = reader.At("voices");
        auto voiceScope = reader.At(v);
        const MusicVoice& voice = music.voices[v];
        const nlohmann::json& voiceJson = json["voices"][v];
        const SoundParameters::Problem problem = voice.instrument.Check();
        if (!problem.field.empty()) {
            auto instrument = reader.At("instrument");
            FailAt(reader, voiceJson["instrument"], problem.field, problem.expected);
        }
        for (size_t n = 0; n < voice.notes.size(); ++n) {
            auto notes = reader.At("notes");
            auto noteScope = reader.At(n);
            const MusicNote& note = voice.notes[n];
            const nlohmann::json& noteJson = voiceJson["notes"][n];
            // Start and length are checked separately, so in a loop of 16 steps a note at 15 with
            // length 16 passes although it runs past the end.
            if (note.at < 0 || note.at >= music.steps) {
                FailAt(reader, noteJson, "at",
                       "a step of the loop, 0 to " + std::to_string(music.steps - 1));
            }
            if (note.note < -kWidestNote || note.note > kWidestNote) {
                FailAt(reader, noteJson, "note", "semitones from -48 to 48");
            }
            if (note.length < 1 || note.length > music.steps) {
                FailAt(reader, noteJson, "length",
                       "1 to " + std::to_string(music.steps) + " steps");
            }
        }
    }
    return music;
}

}  // namespace host
