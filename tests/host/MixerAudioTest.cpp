// The SDL2_mixer output on SDL's dummy driver (no device): it opens, plays the bank's sounds at
// any pitch on the voices the base chose, stops, pauses and closes cleanly; a driver that is
// not there gives a reason instead.
#include "host/audio/MixerAudio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "host/data/AssetLibrary.h"

namespace host {
namespace {

class AudioDriver {
public:
    explicit AudioDriver(const char* driver) {
        if (const char* v = std::getenv("SDL_AUDIODRIVER")) {
            _saved = v;
        }
        setenv("SDL_AUDIODRIVER", driver, 1);
    }
    ~AudioDriver() {
        if (_saved) {
            setenv("SDL_AUDIODRIVER", _saved->c_str(), 1);
        } else {
            unsetenv("SDL_AUDIODRIVER");
        }
    }
    AudioDriver(const AudioDriver&) = delete;
    AudioDriver& operator=(const AudioDriver&) = delete;

private:
    std::optional<std::string> _saved;
};

TEST(MixerAudio, PlaysStopsAndPausesTheBanksSounds) {
    AudioDriver driver("dummy");
    std::string error = "stale";
    auto audio = MixerAudio::Open(&error);
    ASSERT_NE(audio, nullptr) << error;
    EXPECT_EQ(error, "");
    AssetLibrary assets(HEAPFALL_SOURCE_DATA_DIR);
    audio->Load(SoundParameters::LoadFile(assets, "sounds.json"));
    std::vector<SoundStart> started;
    audio->SetStartListener([&](const SoundStart& s) { started.push_back(s); });

    // The longest sounds, so they are still playing when looked at.
    audio->Play("GameOver");
    audio->Play("LevelEnd", 0.5f, 1.5f);
    audio->Play("NoSuchSound");
    ASSERT_EQ(started.size(), 3u);
    EXPECT_TRUE(Mix_Playing(started[0].channel));
    EXPECT_TRUE(Mix_Playing(started[1].channel));
    EXPECT_EQ(Mix_Volume(started[1].channel, -1), MIX_MAX_VOLUME / 2);
    EXPECT_FALSE(Mix_Playing(started[2].channel)) << "an unknown sound plays nothing";

    audio->SetPaused(true);
    EXPECT_TRUE(Mix_Paused(started[0].channel));
    audio->SetPaused(false);
    EXPECT_FALSE(Mix_Paused(started[0].channel));

    audio->SetMuted(true);
    EXPECT_EQ(Mix_Playing(-1), 0);
    audio->SetMuted(false);

    // A new bank stops what plays and frees the old sounds while they would still sound.
    audio->Play("GameOver", 1.0f, 0.5f);
    audio->Load({});
    EXPECT_EQ(Mix_Playing(-1), 0);
}

// However the bank is split into the part made first and the rest, every sound plays, and a
// new bank loaded while both parts are still being made replaces them.
TEST(MixerAudio, ASoundOfEitherPartOfASplitBankPlays) {
    AudioDriver driver("dummy");
    std::string error;
    auto audio = MixerAudio::Open(&error);
    ASSERT_NE(audio, nullptr) << error;
    AssetLibrary assets(HEAPFALL_SOURCE_DATA_DIR);
    std::vector<SoundParameters> bank = SoundParameters::LoadFile(assets, "sounds.json");
    ASSERT_GE(bank.size(), 3u);
    std::vector<SoundStart> started;
    audio->SetStartListener([&](const SoundStart& s) { started.push_back(s); });
    for (const size_t soonest : {size_t{0}, size_t{1}, bank.size() - 1, bank.size(), size_t{99}}) {
        SCOPED_TRACE(soonest);
        audio->Load({});
        audio->Load(bank, soonest);
        for (const SoundParameters* sound : {&bank.back(), &bank.front(), &bank[1]}) {
            started.clear();
            audio->Play(sound->name);
            ASSERT_EQ(started.size(), 1u);
            EXPECT_TRUE(Mix_Playing(started[0].channel)) << sound->name;
            audio->StopAll();
        }
    }
    audio->Load(bank, 2);
    audio->Load({bank.front()}, 1);  // before either part of the last bank was wanted
    audio->WaitUntilMade();
    started.clear();
    audio->Play(bank.front().name);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_TRUE(Mix_Playing(started[0].channel));
}

TEST(MixerAudio, ADriverThatIsNotThereGivesItsReason) {
    AudioDriver driver("no-such-driver");
    std::string error;
    EXPECT_EQ(MixerAudio::Open(&error), nullptr);
    EXPECT_TRUE(error.starts_with("cannot start the audio system: ")) << error;
}

}  // namespace
}  // namespace host
