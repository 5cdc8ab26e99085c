// The voices every audio output shares, seen through the recording sink on a clock the test
// moves: voice limits, the headroom that ducking keeps, muting, pausing, and the bank.
#include "host/audio/Audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/audio/RecordingAudio.h"

namespace host {
namespace {

SoundParameters Sound(std::string name, float volume, int voices, float seconds = 1.0f) {
    SoundParameters p;
    p.name = std::move(name);
    p.volume = volume;
    p.voices = voices;
    // With the other phases at zero, the release alone sets the length, so a sound lasts exactly
    // the given seconds at pitch 1.
    p.attack = p.decay = p.hold = 0;
    p.release = seconds;
    return p;
}

class AudioTest : public testing::Test {
protected:
    // The voice limits 2, 4 and 1 and the volumes 0.3, 0.5 and 0.6 are what the numbers in the
    // tests rest on.
    AudioTest() {
        audio.Load({Sound("thud", 0.3f, 2), Sound("chime", 0.5f, 4), Sound("fanfare", 0.6f, 1)});
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const SoundStart& s : audio.PlayedSounds()) {
            names.push_back(s.sound);
        }
        return names;
    }

    // Counts channels with any gain, so a ducked voice still counts as playing.
    int Playing() const {
        int n = 0;
        for (int c = 0; c < Audio::kChannels; ++c) {
            n += audio.GainOf(c) > 0 ? 1 : 0;
        }
        return n;
    }

    // The clock lambda reads this through the captured fixture; declared before audio so that it
    // is initialized by the time audio is built.
    double now = 0;
    RecordingAudio audio{[this] { return now; }};
};

TEST_F(AudioTest, ASoundAtItsVoiceLimitTakesThePlaceOfItsOldest) {
    audio.Play("thud", 0.5f);
    audio.Play("thud", 0.5f);
    audio.Play("thud", 0.5f);
    const auto& played = audio.PlayedSounds();
    ASSERT_EQ(played.size(), 3u);
    EXPECT_NE(played[0].channel, played[1].channel);
    EXPECT_EQ(played[2].channel, played[0].channel) << "the oldest thud gave way";
    EXPECT_EQ(Playing(), 2);

    // Other sounds are not limited by it, and a sound of one voice replaces itself.
    audio.Play("fanfare");
    audio.Play("fanfare");
    // Indexes 3 and 4 are the two fanfares. With one voice allowed they share a channel, so two
    // thuds and one fanfare make 3.
    EXPECT_EQ(audio.PlayedSounds()[3].channel, audio.PlayedSounds()[4].channel);
    EXPECT_EQ(Playing(), 3);
}

TEST_F(AudioTest, VoicesEndOnTheClockAndHoldStillWhilePaused) {
    audio.Play("thud");         // 1 s
    audio.Play("chime", 1, 2);  // an octave up: 0.5 s
    EXPECT_DOUBLE_EQ(audio.PlayedSounds()[1].seconds, 0.5);
    now = 0.6;
    // The chime ended at 0.5; the thud has 0.4 s left, which the pause now freezes.
    EXPECT_EQ(Playing(), 1);

    audio.SetPaused(true);
    audio.Play("chime");  // nothing starts while paused
    now = 5.0;
    EXPECT_EQ(Playing(), 1) << "a paused voice keeps what it has left";
    audio.SetPaused(false);
    // Resumed at 5.0 with 0.4 s left, the thud runs until 5.4: still heard at 5.3, gone at 5.5.
    now = 5.3;
    EXPECT_EQ(Playing(), 1);
    now = 5.5;
    EXPECT_EQ(Playing(), 0);
    EXPECT_FLOAT_EQ(audio.PeakBound(), 0.0f);
    // The chime requested during the pause was dropped, not put off: it is not even recorded.
    EXPECT_EQ(Names(), (std::vector<std::string>{"thud", "chime"}));
}

TEST_F(AudioTest, ABurstNeverAddsUpPastTheHeadroomAndTheNewestIsHeardInFull) {
    // Twenty sounds in one moment, each at full volume: far past full scale if summed.
    const char* names[] = {"thud", "chime", "fanfare", "chime", "thud"};
    for (int i = 0; i < 20; ++i) {
        audio.Play(names[i % 5], 1.0f);
        SCOPED_TRACE(i);
        // Checked after each sound, not just at the end; the small margin is for float rounding.
        EXPECT_LE(audio.PeakBound(), Audio::kHeadroom + 1e-5f);
        const SoundStart& last = audio.PlayedSounds().back();
        EXPECT_FLOAT_EQ(last.gain, 1.0f);
        EXPECT_FLOAT_EQ(audio.GainOf(last.channel), 1.0f);
    }
    // The ones before it were turned down to make room, not stopped.
    EXPECT_GT(Playing(), 3);
    int ducked = 0;
    for (int c = 0; c < Audio::kChannels; ++c) {
        ducked += audio.GainOf(c) > 0 && audio.GainOf(c) < 1.0f ? 1 : 0;
    }
    // Exactly one voice, the newest, is at full gain.
    EXPECT_EQ(ducked, Playing() - 1);
}

TEST_F(AudioTest, QuietSoundsThatFitTheHeadroomAreNotDucked) {
    audio.Play("thud", 1.0f);   // 0.3
    audio.Play("chime", 0.8f);  // 0.4
    audio.Play("chime", 0.2f);  // 0.1
    for (int c = 0; c < 3; ++c) {
        // The first three sounds take channels 0, 1 and 2 in order, so one index serves both
        // lists. Bank volume times requested volume gives 0.3, 0.4 and 0.1, in all 0.8.
        EXPECT_FLOAT_EQ(audio.GainOf(c), audio.PlayedSounds()[static_cast<size_t>(c)].volume);
    }
    EXPECT_NEAR(audio.PeakBound(), 0.8f, 1e-5f);
}

TEST_F(AudioTest, MutingStopsEverythingAndPlaysNothingUntilUnmuted) {
    audio.Play("chime");
    audio.SetMuted(true);
    EXPECT_EQ(Playing(), 0);
    audio.Play("thud");
    // Sounds asked for while muted are not recorded, and unmuting does not bring them back.
    EXPECT_EQ(Names(), std::vector<std::string>{"chime"});
    audio.SetMuted(false);
    audio.Play("thud");
    EXPECT_EQ(Names(), (std::vector<std::string>{"chime", "thud"}));
}

TEST_F(AudioTest, OutOfRangeRequestsAndUnknownSoundsAreSafe) {
    // Volumes are clamped to 0..1, so 7 becomes 1 and -1 becomes 0; a negative or NaN pitch falls
    // back to 1.
    audio.Play("chime", 7.0f, -1.0f);
    audio.Play("chime", -1.0f, std::nanf(""));
    audio.Play("missing");
    const auto& p = audio.PlayedSounds();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].volume, 1.0f);
    EXPECT_EQ(p[0].pitch, 1.0f);
    EXPECT_EQ(p[1].volume, 0.0f);
    EXPECT_EQ(p[1].pitch, 1.0f);
    EXPECT_EQ(p[2].sound, "missing");
    EXPECT_EQ(p[2].seconds, 0.0) << "a sound the bank lacks takes no time";
}

TEST_F(AudioTest, LoadingTheSameBankKeepsWhatPlaysAndANewOneStopsIt) {
    audio.Play("chime");
    // A newly built bank with equal contents counts as the same one, so the chime plays on.
    audio.Load({Sound("thud", 0.3f, 2), Sound("chime", 0.5f, 4), Sound("fanfare", 0.6f, 1)});
    EXPECT_EQ(Playing(), 1);
    audio.Load({Sound("chime", 0.9f, 4)});
    EXPECT_EQ(Playing(), 0);
    ASSERT_NE(audio.Find("chime"), nullptr);
    EXPECT_EQ(audio.Find("chime")->volume, 0.9f);
    // Loading replaces the whole bank and does not merge, so sounds absent from the new one are
    // gone.
    EXPECT_EQ(audio.Find("thud"), nullptr);
}

// The music loop: only where set and switched on, never while muted, held while paused, at its
// duck share while a sound plays and its own level again once none does, and counted in the
// headroom so sounds and music together never pass it.
TEST_F(AudioTest, MusicPlaysWhenOnAndSoundIsOnAndDucksUnderTheSounds) {
    MusicParameters music;
    music.volume = 0.2f;
    music.duck = 0.5f;
    audio.SetMusicOn(true);
    EXPECT_FALSE(audio.MusicPlaying()) << "no loop set: nothing to play";
    audio.SetMusic(music);
    EXPECT_TRUE(audio.MusicPlaying());
    EXPECT_FLOAT_EQ(audio.MusicGain(), 1.0f);
    EXPECT_FLOAT_EQ(audio.PeakBound(), 0.2f);

    audio.SetMuted(true);
    EXPECT_FALSE(audio.MusicPlaying()) << "off when muted";
    audio.SetMusicOn(false);
    audio.SetMuted(false);
    EXPECT_FALSE(audio.MusicPlaying()) << "its own switch";
    audio.SetMusicOn(true);
    EXPECT_TRUE(audio.MusicPlaying());

    for (int i = 0; i < 12; ++i) {
        audio.Play(i % 2 ? "fanfare" : "chime", 1.0f);
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(audio.MusicGain(), 0.5f) << "quieter under the sounds";
        EXPECT_LE(audio.PeakBound(), Audio::kHeadroom + 1e-5f);
        EXPECT_FLOAT_EQ(audio.PlayedSounds().back().gain, 1.0f) << "a new sound still in full";
    }
    now = 10;  // every sound has ended
    audio.Update();
    EXPECT_FLOAT_EQ(audio.MusicGain(), 1.0f);
    audio.SetPaused(true);
    EXPECT_TRUE(audio.MusicPlaying()) << "held, not stopped, while the window is hidden";
}

TEST(AudioCurrent, IsSilentUntilSetAndBackWhenUnset) {
    Audio& fallback = Audio::Current();
    fallback.Play("anything");  // plays nowhere
    RecordingAudio audio;
    Audio::SetCurrent(&audio);
    Audio::Current().Play("x");
    EXPECT_EQ(audio.PlayedSounds().size(), 1u);
    Audio::SetCurrent(nullptr);
    // Comparing addresses shows that unsetting brings back the very same silent object.
    EXPECT_EQ(&Audio::Current(), &fallback);
}

}  // namespace
}  // namespace host
