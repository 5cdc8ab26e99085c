// The music switch of the scene data: the loop is asked for only after the first frame, the
// switch beside the sound switch turns it off and on and shows it, the choice is kept in the
// settings file across a restart, and turning the sound off silences the music too.
#include "presentation/MusicController.h"

#include <gtest/gtest.h>

#include <string>

#include "app/GameComponents.h"
#include "host/SqliteTesting.h"
#include "host/store/Settings.h"
#include "host/testing/HeadlessContext.h"
#include "host/ui/Image.h"
#include "presentation/SoundController.h"
#include "rules/RulesTestScene.h"
#include "ui/Restart.h"
#include "ui/ScreenPress.h"

namespace game {
namespace {

class MusicSwitchTest : public testing::GlobalsReset {
protected:
    void SetUp() override {
        GlobalsReset::SetUp();
        app::RegisterGameComponents();
        Open();
        ctx.Audio().SetMusic(host::MusicParameters{});
    }
    void TearDown() override {
        host::Settings::SetCurrent(&ctx.Settings());
        GlobalsReset::TearDown();
    }
    void Open() {
        settings.Flush();  // what this run wrote, in the file before it is read again
        std::string warning;
        settings = host::Settings::OpenFile(file, &warning);
        host::Settings::SetCurrent(&settings);
    }
    std::string Shows() {
        const host::Sprite* shown =
            ctx.Scene().Find("UI/Game/MusicButton/Icon")->GetComponent<host::Image>()->GetSprite();
        return shown ? shown->name : "";
    }
    bool KeptOn() {
        settings.Flush();  // written off the game thread
        std::string warning;
        return host::Settings::OpenFile(file, &warning)
            .GetBool(MusicController::kMusicOnSetting, true);
    }

    host::TempDir dir;
    std::filesystem::path file = dir.path() / "heapfall" / "settings.json";
    host::Settings settings;
    host::HeadlessContext ctx;
};

TEST_F(MusicSwitchTest, TheSwitchIsKeptAcrossARestartAndTheSoundSwitchSilencesTheMusic) {
    ctx.LoadData(HEAPFALL_SOURCE_DATA_DIR);
    EXPECT_FALSE(ctx.Audio().MusicPlaying()) << "not asked for before the first frame is done";
    ctx.Step(1);
    EXPECT_FALSE(ctx.Audio().MusicPlaying());
    ctx.Step(1);
    EXPECT_TRUE(ctx.Audio().MusicPlaying()) << "on by default";
    EXPECT_EQ(Shows(), "MusicOn");

    testing::PressButton(ctx, "UI/Game/MusicButton");
    EXPECT_FALSE(ctx.Audio().MusicPlaying());
    EXPECT_EQ(Shows(), "MusicOff");
    EXPECT_FALSE(KeptOn()) << "in the settings file at once";
    EXPECT_TRUE(SoundController::instance->SoundOn()) << "the sound has a switch of its own";

    // A restart reads the file: the music stays off until switched on again.
    host::RecordingAudio audio;
    audio.SetMusic(host::MusicParameters{});
    host::Audio::SetCurrent(&audio);
    Open();
    ctx.Create("Restart").AddComponent<Restart>().RestartScene();
    ctx.Step(3);
    EXPECT_FALSE(audio.MusicPlaying());
    EXPECT_EQ(Shows(), "MusicOff");
    testing::PressButton(ctx, "UI/Game/MusicButton");
    EXPECT_TRUE(audio.MusicPlaying());
    EXPECT_TRUE(KeptOn());

    // The sound switch turns everything off, the music with it, and back on.
    testing::PressButton(ctx, "UI/Game/SoundButton");
    EXPECT_FALSE(audio.MusicPlaying()) << "off when muted";
    EXPECT_EQ(Shows(), "MusicOn") << "its own switch is still on";
    testing::PressButton(ctx, "UI/Game/SoundButton");
    EXPECT_TRUE(audio.MusicPlaying());
    host::Audio::SetCurrent(&ctx.Audio());
}

}  // namespace
}  // namespace game
