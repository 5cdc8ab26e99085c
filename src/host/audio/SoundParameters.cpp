/*
 * Turns a JSON list of sounds into checked records, or fails with the place and the value that was
 * expected. LoadFile parses the file, loads the records, then runs Check on each one and refuses a
 * repeated name. Check reports a problem by field name and LoadFile looks up that same name in the
 * JSON, so the names in Describe and Check must agree. Synthesiser::Render divides by the start
 * frequency and the note length, so it depends on the ranges kept here.
 */
#include "host/audio/SoundParameters.h"

#include <set>

#include "host/audio/Audio.h"
#include "host/data/AssetLibrary.h"
#include "host/data/DataReader.h"
#include "host/data/FieldTraits.h"

namespace host {

namespace {

constexpr float kLowestHz = 20.0f;
constexpr float kHighestHz = 24000.0f;
constexpr int32_t kWidestNote = 48;  // four octaves either way
constexpr float kLongestSound = 10.0f;

// Both ends count as inside. A NaN fails both comparisons, so it is reported as out of range.
bool InRange(float value, float low, float high) {
    return value >= low && value <= high;
}

}  // namespace

// Matches the exact spelling, case included, and leaves `value` untouched when no name fits.
bool ParseEnum(std::string_view name, Waveform& value) {
    static constexpr std::pair<std::string_view, Waveform> kNames[] = {
        {"Sine", Waveform::Sine}, {"Square", Waveform::Square}, {"Triangle", Waveform::Triangle},
        {"Saw", Waveform::Saw},   {"Noise", Waveform::Noise},
    };
    for (const auto& [n, w] : kNames) {
        if (n == name) {
            value = w;
            return true;
        }
    }
    return false;
}

void SoundParameters::Describe(RecordBuilder<SoundParameters>& r) {
    r.Field("name", &SoundParameters::name)
        .Field("waveform", &SoundParameters::waveform)
        .Field("frequency", &SoundParameters::frequency)
        .Field("endFrequency", &SoundParameters::endFrequency)
        .Field("notes", &SoundParameters::notes)
        .Field("noteSeconds", &SoundParameters::noteSeconds)
        .Field("vibratoDepth", &SoundParameters::vibratoDepth)
        .Field("vibratoRate", &SoundParameters::vibratoRate)
        .Field("noise", &SoundParameters::noise)
        .Field("attack", &SoundParameters::attack)
        .Field("decay", &SoundParameters::decay)
        .Field("sustain", &SoundParameters::sustain)
        .Field("hold", &SoundParameters::hold)
        .Field("release", &SoundParameters::release)
        .Field("lowPass", &SoundParameters::lowPass)
        .Field("lowPassEnd", &SoundParameters::lowPassEnd)
        .Field("highPass", &SoundParameters::highPass)
        .Field("volume", &SoundParameters::volume)
        .Field("voices", &SoundParameters::voices);
}

// Tests run in a fixed order and the first failure returns, so a record with several bad fields
// reports one at a time.
SoundParameters::Problem SoundParameters::Check() const {
    const std::string hz = "0 or a frequency from 20 to 24000 Hz";
    if (name.empty()) {
        return {"name", "a name"};
    }
    if (!InRange(frequency, kLowestHz, kHighestHz)) {
        return {"frequency", "a frequency from 20 to 24000 Hz"};
    }
    // 0 means no glide and lies below the 20 Hz floor, so it has to be let through before the
    // range test.
    if (endFrequency != 0 && !InRange(endFrequency, kLowestHz, kHighestHz)) {
        return {"endFrequency", hz};
    }
    for (int32_t note : notes) {
        if (note < -kWidestNote || note > kWidestNote) {
            return {"notes", "semitones from -48 to 48"};
        }
    }
    // Render divides by the note length when there are notes to step through, so 0 must not pass
    // then; without notes the value is unused.
    if (!notes.empty() && !InRange(noteSeconds, 0.001f, kLongestSound)) {
        return {"noteSeconds", "a note length from 0.001 to 10 seconds"};
    }
    if (!InRange(vibratoDepth, 0, 24)) {
        return {"vibratoDepth", "0 to 24 semitones"};
    }
    if (!InRange(vibratoRate, 0, 100)) {
        return {"vibratoRate", "0 to 100 Hz"};
    }
    if (!InRange(noise, 0, 1)) {
        return {"noise", "a share from 0 to 1"};
    }
    const std::pair<const char*, float> times[] = {
        {"attack", attack}, {"decay", decay}, {"hold", hold}, {"release", release}};
    for (const auto& [field, seconds] : times) {
        if (!InRange(seconds, 0, kLongestSound)) {
            return {field, "0 to 10 seconds"};
        }
    }
    // Each stage may last 10 seconds, so the sum needs its own test: 4 + 4 + 4 + 0 passes field by
    // field but totals 12. Four zeros fail here too. The problem is put on `release`, though any
    // of the four may be the cause.
    if (!(Length() > 0 && Length() <= kLongestSound)) {
        return {"release", "attack + decay + hold + release above 0 and at most 10 seconds"};
    }
    if (!InRange(sustain, 0, 1)) {
        return {"sustain", "a level from 0 to 1"};
    }
    const std::pair<const char*, float> filters[] = {
        {"lowPass", lowPass}, {"lowPassEnd", lowPassEnd}, {"highPass", highPass}};
    for (const auto& [field, cutoff] : filters) {
        if (cutoff != 0 && !InRange(cutoff, kLowestHz, kHighestHz)) {
            return {field, hz};
        }
    }
    // InRange would let 0 in, which this level excludes; the negated form still rejects NaN.
    if (!(volume > 0 && volume <= 1)) {
        return {"volume", "a level above 0 and at most 1"};
    }
    if (voices < 1 || voices > Audio::kChannels) {
        return {"voices", "1 to " + std::to_string(Audio::kChannels) + " voices"};
    }
    return {};
}

std::vector<SoundParameters> SoundParameters::LoadFile(AssetLibrary& assets,
                                                       const std::string& file) {
    const std::string shown = "data/" + file;
    const nlohmann::json json = DataReader::ParseFile(assets.DataDir() / file, shown, &assets);
    DataReader reader(shown, assets);
    std::vector<SoundParameters> sounds;
    FieldTraits<std::vector<SoundParameters>>::Load(sounds, json, reader);
    std::set<std::string, std::less<>> names;
    for (size_t i = 0; i < sounds.size(); ++i) {
        // Held in a named local so that it lives through every check of this element.
        auto scope = reader.At(i);
        const Problem problem = sounds[i].Check();
        if (!problem.field.empty()) {
            auto field = reader.At(problem.field);
            // A bad value may be a default the file never mentions, such as a missing name.
            // Indexing a const json object with an absent key is undefined, so the offending value
            // is passed on only if the key is there.
            if (json[i].contains(problem.field)) {
                reader.Fail(problem.expected, json[i][problem.field]);
            }
            reader.Fail(problem.expected);
        }
        // The later of two equal names is the one reported. Check has already refused empty names
        // and the default is empty, so "name" must be present in the JSON here.
        if (!names.insert(sounds[i].name).second) {
            auto field = reader.At("name");
            reader.Fail("a sound name not used before", json[i]["name"]);
        }
    }
    return sounds;
}

}  // namespace host
