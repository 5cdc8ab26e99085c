// The synthesiser: pitch (glide, notes, waveforms), level and envelope, filters, determinism,
// and the resampling that plays a sound at another pitch.
#include "host/audio/Synthesiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace host {
namespace {

// Renders sounds and music loops from parameter sets and judges the samples by measurement, since
// the waveforms themselves are not compared with stored ones. Pitch is read from zero crossings,
// the balance of high and low sound from sample-to-sample changes, and level from the largest
// magnitude. Most tests start from one plain tone, change a few fields, render it and measure
// windows given in seconds. The windows therefore depend on the envelope times and on the sample
// rate used for rendering.
constexpr int kRate = 48000;

// Upward zero crossings per second between two times: the pitch of a plain tone.
double Frequency(const std::vector<float>& s, double from, double to) {
    const auto begin = static_cast<size_t>(from * kRate);
    const auto end = std::min(s.size(), static_cast<size_t>(to * kRate));
    int crossings = 0;
    size_t first = 0, last = 0;
    // Starts one past the window's beginning so that s[i - 1] never reaches outside it, even when
    // the window starts at 0.
    for (size_t i = begin + 1; i < end; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (crossings == 0) {
                first = i;
            }
            last = i;
            ++crossings;
        }
    }
    // n crossings enclose n - 1 whole periods, so part cycles at the window's edges do not bias
    // the result. At 200 Hz crossings lie 240 samples apart and 48000 / 240 gives 200 back. With
    // fewer than two crossings there is no period to divide by, and the result is 0.
    return crossings > 1 ? (crossings - 1) * static_cast<double>(kRate) / (last - first) : 0.0;
}

// Energy of the sample-to-sample changes over the energy: about 2 for white noise, near 0
// for slow (low) sound, up to 4 for the fastest.
double Brightness(const std::vector<float>& s, double from, double to) {
    const auto begin = static_cast<size_t>(from * kRate) + 1;
    const auto end = std::min(s.size(), static_cast<size_t>(to * kRate));
    double change = 0, energy = 0;
    for (size_t i = begin; i < end; ++i) {
        change += (s[i] - s[i - 1]) * (s[i] - s[i - 1]);
        energy += s[i] * s[i];
    }
    // Dividing by the energy makes the figure independent of loudness; silence reads 0 instead of
    // dividing by zero.
    return energy > 0 ? change / energy : 0.0;
}

float Peak(const std::vector<float>& s) {
    float peak = 0;
    for (float v : s) {
        peak = std::max(peak, std::fabs(v));
    }
    return peak;
}

// A plain tone that holds for most of its second.
SoundParameters Tone(Waveform waveform, float hz) {
    SoundParameters p;
    p.name = "tone";
    p.waveform = waveform;
    p.frequency = hz;
    // The four times add up to one second: 0.01 + 0 + 0.9 + 0.09. With sustain at 1 the level is
    // flat from 0.01 s to 0.91 s, so windows between 0.1 and 0.9 see neither attack nor release.
    p.attack = 0.01f;
    p.decay = 0.0f;
    p.sustain = 1.0f;
    p.hold = 0.9f;
    p.release = 0.09f;
    return p;
}

struct PitchCase {
    const char* what;
    SoundParameters sound;
    double from, to;  // seconds measured
    double hz;        // expected there
};

TEST(Synthesiser, PitchFollowsTheFrequencyTheGlideAndTheNotes) {
    SoundParameters glide = Tone(Waveform::Sine, 200);
    glide.endFrequency = 800;  // four times over the second: doubling every half second
    SoundParameters notes = Tone(Waveform::Sine, 300);
    // Semitones above the base frequency: 12 doubles 300 to 600 Hz, and 7 gives about 449.5 Hz.
    notes.notes = {0, 12, 7};
    notes.noteSeconds = 0.3f;
    SoundParameters vibrato = Tone(Waveform::Sine, 400);
    vibrato.vibratoDepth = 1.0f;
    vibrato.vibratoRate = 5.0f;  // whole wobbles in each measured stretch average out
    // A glide is expected to read as its pitch at the middle of the window: 200 * 4^0.05 is about
    // 214 Hz for 0 to 0.1 s. The note windows stay 0.02 s inside each note's edges so that no two
    // pitches mix.
    const PitchCase cases[] = {
        {"sine", Tone(Waveform::Sine, 200), 0.1, 0.9, 200},
        {"square", Tone(Waveform::Square, 300), 0.1, 0.9, 300},
        {"triangle", Tone(Waveform::Triangle, 300), 0.1, 0.9, 300},
        {"saw", Tone(Waveform::Saw, 300), 0.1, 0.9, 300},
        {"glide, start", glide, 0.0, 0.1, 200 * std::pow(4.0, 0.05)},
        {"glide, middle", glide, 0.45, 0.55, 400},
        {"glide, end", glide, 0.9, 1.0, 200 * std::pow(4.0, 0.95)},
        {"first note", notes, 0.02, 0.28, 300},
        {"second note, an octave up", notes, 0.32, 0.58, 600},
        {"last note holds", notes, 0.62, 0.98, 300 * std::exp2(7 / 12.0)},
        {"vibrato", vibrato, 0.2, 0.8, 400},
    };
    for (const PitchCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto samples = Synthesiser::Render(c.sound, kRate);
        // Two percent is well under a semitone (about six percent), so a wrong note cannot pass.
        EXPECT_NEAR(Frequency(samples, c.from, c.to), c.hz, c.hz * 0.02);
    }
    // The vibrato does wobble: a short stretch at its top is sharp.
    const auto wobbling = Synthesiser::Render(vibrato, kRate);
    // At 5 Hz a wobble lasts 0.2 s and tops out at 0.05 s, the middle of this window. The bound is
    // half a semitone up, about 412 Hz.
    EXPECT_GT(Frequency(wobbling, 0.02, 0.08), 400 * std::exp2(0.5 / 12.0));
}

TEST(Synthesiser, LengthPeakAndEnvelopeFollowTheParameters) {
    SoundParameters p = Tone(Waveform::Square, 440);
    p.attack = 0.05f;
    p.decay = 0.1f;
    p.sustain = 0.5f;
    p.hold = 0.2f;
    p.release = 0.15f;
    p.volume = 0.7f;
    const auto s = Synthesiser::Render(p, kRate);
    // 0.05 + 0.1 + 0.2 + 0.15 s makes 24000 samples. This must stop the test on failure, because
    // the windows below build iterators up to 0.5 s.
    ASSERT_EQ(s.size(), static_cast<size_t>(std::ceil(0.5 * kRate)));
    EXPECT_FLOAT_EQ(Peak(s), 0.7f);
    auto peakIn = [&](double from, double to) {
        return Peak(std::vector<float>(s.begin() + static_cast<long>(from * kRate),
                                       s.begin() + static_cast<long>(to * kRate)));
    };
    EXPECT_LT(peakIn(0.0, 0.01), 0.2f * 0.7f) << "the attack starts from silence";
    EXPECT_NEAR(peakIn(0.04, 0.06), 0.7f, 0.02f) << "the attack reaches the peak";
    // The hold runs from 0.15 to 0.35 s, and 0.5 of the 0.7 peak is 0.35.
    EXPECT_NEAR(peakIn(0.2, 0.3), 0.35f, 0.02f) << "the hold is at the sustain level";
    // A straight release from 0.35 over 0.15 s has about 0.023 left when its last 0.01 s begins.
    EXPECT_LT(peakIn(0.49, 0.5), 0.03f) << "the release ends in silence";
}

TEST(Synthesiser, TheSameParametersGiveTheSameSamplesAndTheNameSeedsTheNoise) {
    SoundParameters p = Tone(Waveform::Noise, 440);
    p.name = "a";
    const auto first = Synthesiser::Render(p, kRate);
    EXPECT_EQ(Synthesiser::Render(p, kRate), first);
    // Nothing but the name changes, so a difference can only come from the seed.
    p.name = "b";
    EXPECT_NE(Synthesiser::Render(p, kRate), first);
    EXPECT_NEAR(Brightness(first, 0.1, 0.9), 2.0, 0.1) << "white noise";
}

TEST(Synthesiser, FiltersTakeAwayHighOrLowSound) {
    const SoundParameters noise = Tone(Waveform::Noise, 440);
    SoundParameters low = noise;
    low.lowPass = 500;
    SoundParameters high = noise;
    high.highPass = 8000;
    SoundParameters closing = noise;
    closing.lowPass = 10000;
    closing.lowPassEnd = 300;

    const double white = Brightness(Synthesiser::Render(noise, kRate), 0.1, 0.9);
    EXPECT_LT(Brightness(Synthesiser::Render(low, kRate), 0.1, 0.9), white * 0.05);
    EXPECT_GT(Brightness(Synthesiser::Render(high, kRate), 0.1, 0.9), white * 1.2);
    const auto c = Synthesiser::Render(closing, kRate);
    // Both windows come from one render, and brightness ignores level, so the ratio shows the
    // filter moving and not a change in loudness.
    EXPECT_GT(Brightness(c, 0.05, 0.15), 10 * Brightness(c, 0.85, 0.95))
        << "the cutoff glides down";
}

TEST(Synthesiser, ResamplingChangesSpeedAndKeepsTheShape) {
    // Each value equals its index, so an output sample tells which source position it was read
    // from.
    const std::vector<float> ramp{0, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(Synthesiser::Resample(ramp, 1.0f), ramp);
    EXPECT_EQ(Synthesiser::Resample(ramp, 2.0f), (std::vector<float>{0, 2, 4, 6, 8}));
    const auto slow = Synthesiser::Resample(ramp, 0.5f);
    // Eight intervals at half speed become sixteen, plus the end sample. Sample 3 falls at
    // position 1.5, between 1 and 2, and the last one lands exactly on 8.
    ASSERT_EQ(slow.size(), 17u);
    EXPECT_FLOAT_EQ(slow[3], 1.5f);
    EXPECT_FLOAT_EQ(slow.back(), 8.0f);
    EXPECT_TRUE(Synthesiser::Resample({}, 2.0f).empty());

    // An octave up is twice the frequency in half the time, at the same peak.
    const auto tone = Synthesiser::Render(Tone(Waveform::Sine, 300), kRate);
    const auto up = Synthesiser::Resample(tone, 2.0f);
    EXPECT_NEAR(static_cast<double>(up.size()), tone.size() / 2.0, 1.0);
    EXPECT_NEAR(Frequency(up, 0.05, 0.45), 600, 12);
    EXPECT_LE(Peak(up), Peak(tone));
}

TEST(Synthesiser, ALoopLastsItsStepsAndItsLastNoteRingsOnIntoItsStart) {
    MusicParameters music;
    music.tempo = 120;  // two steps a beat: a quarter of a second each
    music.stepsPerBeat = 2;
    music.steps = 8;
    music.volume = 0.3f;
    MusicVoice voice;
    voice.instrument.name = "bell";
    voice.instrument.attack = 0.01f;
    voice.instrument.decay = 0.02f;
    voice.instrument.release = 0.5f;
    voice.notes = {{7, 0, 1}};  // on the last step, ringing half a second past the end
    music.voices = {voice};
    // Hides the file's 48000 within this test; the sizes and windows below count at 8000 samples a
    // second.
    constexpr int kRate = 8000;
    const std::vector<float> loop = Synthesiser::RenderLoop(music, kRate);
    // Eight steps of 0.25 s last 2 s, or 16000 samples: the ringing end must not lengthen the
    // loop.
    ASSERT_EQ(loop.size(), 2u * kRate);
    float peak = 0;
    for (float v : loop) {
        peak = std::max(peak, std::fabs(v));
    }
    EXPECT_FLOAT_EQ(peak, 0.3f);
    auto loudest = [&](size_t from, size_t to) {
        float m = 0;
        for (size_t i = from; i < to; ++i) {
            m = std::max(m, std::fabs(loop[i]));
        }
        return m;
    };
    EXPECT_GT(loudest(0, kRate / 10), 0.01f) << "the tail wrapped round to the start";
    // The note starts at 1.75 s and its wrapped release is over by 0.5 s, so nothing sounds from
    // 0.5 to 1 s and the samples must be exactly zero.
    EXPECT_EQ(loudest(kRate / 2, kRate), 0.0f) << "silent between the tail and the note";
    EXPECT_EQ(loop, Synthesiser::RenderLoop(music, kRate)) << "the same every time";
    music.voices.clear();
    // Without voices the loop keeps its full length, and scaling to the volume must not turn a
    // zero peak into NaN, which would compare unequal.
    EXPECT_EQ(Synthesiser::RenderLoop(music, kRate), std::vector<float>(2u * kRate, 0.0f));
}

}  // namespace
}  // namespace host
