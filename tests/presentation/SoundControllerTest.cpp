// Which sound the game plays for which event, at which volume and pitch, heard through the
// recording sink; and the sound setting kept in the settings file across a restart.
#include "presentation/SoundController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "host/SqliteTesting.h"
#include "host/audio/RecordingAudio.h"
#include "host/physics/Collider.h"
#include "host/store/Settings.h"
#include "pieces/PieceScene.h"
#include "rules/GameController.h"

namespace game::test {
namespace {

using T = ObjectTypes;

// The game controller and a merge spot are present from the start, but the sound controller is
// left out until a test calls AddSound, so that a scene without one can be tried too.
class Sounds : public PieceScene {
protected:
    Sounds() {
        controller = &ctx.Create("Game").AddComponent<GameController>();
        spot = &ctx.Create("MergeSpot");
        SetLevel({{T::Pan, 1}, {T::Sword, 1}});
    }

    SoundController& AddSound() {
        sound = &ctx.Create("Sound").AddComponent<SoundController>();
        return *sound;
    }

    // The box is one unit high and centred on its object, so the centre lies half a unit below the
    // wanted surface: top 1.8 puts it at 1.3.
    host::SceneObject& Floor(float top) {
        host::SceneObject& floor = ctx.Create("Floor");
        floor.SetLocalPosition({0, top - 0.5f, 0});
        floor.AddComponent<host::BoxCollider>().SetSize({20, 1, 4});
        return floor;
    }

    // Reads the sink of ctx only. The restart test installs a second sink and has to ask that one
    // directly.
    const std::vector<host::SoundStart>& Played() { return ctx.Audio().PlayedSounds(); }

    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const host::SoundStart& s : Played()) {
            names.push_back(s.sound);
        }
        return names;
    }

    int Count(std::string_view name) {
        int n = 0;
        for (const host::SoundStart& s : Played()) {
            n += s.sound == name ? 1 : 0;
        }
        return n;
    }

    GameController* controller = nullptr;
    SoundController* sound = nullptr;
    host::SceneObject* spot = nullptr;
};

TEST_F(Sounds, AThrowItsLandingAndALostPieceAreHeardAndNothingWithoutTheController) {
    Floor(0.0f);
    conveyor->RunTransporter();
    ThrowWhenReady();
    // Time enough for the piece to fall and land, so both the throw and the landing would have
    // been recorded by now.
    ctx.Step(120);
    EXPECT_TRUE(Played().empty()) << "a scene without the sound controller is silent";

    AddSound();
    ThrowWhenReady();
    EXPECT_EQ(Names(), std::vector<std::string>{"Throw"});
    EXPECT_EQ(Played()[0].volume, 1.0f);
    EXPECT_EQ(Played()[0].pitch, 1.0f);
    ctx.Step(120);
    // One landing may be reported in several frames, hence at least one. Together with the throw
    // at index 0 this also guarantees that index 1 exists below.
    ASSERT_GE(Count("Land"), 1) << "the thrown piece landed on the floor";
    EXPECT_EQ(Names()[1], "Land");

    // The riding piece makes no sound, however long it rides.
    ctx.Audio().ClearPlayed();
    ctx.Step(200);
    EXPECT_TRUE(Played().empty());

    ThrowWhenReady();
    host::SceneObject* thrown = nullptr;
    for (size_t i = 0; i < ctx.Scene().RootCount() && !thrown; ++i) {
        host::SceneObject& root = ctx.Scene().Root(i);
        const auto* object = root.GetComponent<Object>();
        // Takes the first living piece that has left the belt. An earlier throw still lying on the
        // floor serves as well as the latest one.
        if (object && !object->OnKonveier() && root.IsAlive() && &root != Riding()) {
            thrown = &root;
        }
    }
    ASSERT_NE(thrown, nullptr);
    // Drops the throw's own sound, so that Lost must be the only entry after the piece is put far
    // below the floor.
    ctx.Audio().ClearPlayed();
    thrown->SetPosition({0, -100, 0});
    ctx.Step(2);
    EXPECT_EQ(Names(), std::vector<std::string>{"Lost"});
}

// Merges (a digit: that many pieces) and throws (T), with the semitones each merge rises.
struct MergeCase {
    // Each character is one step, so "33" is two merges of three pieces, not one of thirty-three,
    // and a merge has at most nine.
    const char* script;
    std::vector<int> semitones;
};

// The expected rise is two semitones for each piece beyond three plus three for each further merge
// in the combo, held to 15. In "3T4" the second merge gives 2 + 3 = 5; the seventh merge of
// "3333333" would give 18 and stays at 15. One throw between merges keeps the combo, two break it.
TEST_F(Sounds, AMergeRisesWithTheChainsSizeAndTheCombo) {
    AddSound();
    const MergeCase cases[] = {
        {"3", {0}},
        {"2", {0}},  // a chain of two is never lower than one of three
        {"4", {2}},
        {"6", {6}},
        {"33", {0, 3}},
        {"333", {0, 3, 6}},
        {"3T4", {0, 5}},
        {"3TT3", {0, 0}},  // the combo broke
        {"99", {12, 15}},  // at most 15
        {"3333333", {0, 3, 6, 9, 12, 15, 15}},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.script);
        // A target no script can reach, so that no level end interferes with the merges.
        GameData::SetToLevelEndPoints(1'000'000'000);
        // Starting a game resets the combo, so no case inherits the chain of the one before.
        controller->StartSimpleGame();
        ctx.Audio().ClearPlayed();
        for (const char* step = c.script; *step != '\0'; ++step) {
            if (*step == 'T') {
                ctx.Tap({540, 1200});
                // The tap begins in one frame and ends in the next; without both, a following T
                // would not be a separate touch.
                ctx.Step(2);
            } else {
                controller->MergeObjects(*step - '0', *spot);
            }
        }
        std::vector<int> heard;
        for (const host::SoundStart& s : Played()) {
            // The throws in a script are recorded as well and are skipped here.
            if (s.sound == "Merge") {
                EXPECT_EQ(s.volume, 1.0f);
                // Pitch is a frequency ratio, and twelve semitones double it: a pitch of about
                // 1.414 gives 12 * 0.5 = 6.
                heard.push_back(static_cast<int>(std::lround(12 * std::log2(s.pitch))));
                // Rounding above would hide an error of up to half a semitone, so the pitch is
                // also compared with the exact value for that step.
                EXPECT_NEAR(s.pitch, std::exp2(heard.back() / 12.0f), 1e-5f);
            }
        }
        EXPECT_EQ(heard, c.semitones);
    }
}

TEST_F(Sounds, TheLevelsEndAndGameOverAreHeardOnceEach) {
    AddSound();
    GameData::SetToLevelEndPoints(300);
    controller->StartSimpleGame();
    // Three pieces give 300 points, exactly the target, so this merge already schedules the end.
    controller->MergeObjects(3, *spot);
    controller->MergeObjects(3, *spot);  // a second end is asked for; only the first counts
    ctx.StepSeconds(0.4f);
    EXPECT_EQ(Count("LevelEnd"), 0) << "the level ends half a second after the target";
    // 0.7 seconds after the merges both scheduled ends are past due, yet one sound is expected.
    ctx.StepSeconds(0.3f);
    EXPECT_EQ(Count("LevelEnd"), 1);
    EXPECT_EQ(Count("GameOver"), 0);

    ctx.Audio().ClearPlayed();
    // Set before the start, because an endless game takes its number of lives from here.
    GameData::SetLifes(1);
    controller->StartEndlessGame();
    controller->SetLifes(0);
    // Running out of lives twice before the delayed game over arrives must still end the game
    // once.
    controller->SetLifes(-1);
    ctx.StepSeconds(1.0f);
    EXPECT_EQ(Count("GameOver"), 1);
    EXPECT_EQ(Count("LevelEnd"), 0);
}

struct LandingCase {
    float impulse;
    float volume;
};

// The volume follows the logarithm of the impulse from 0.15 at 1 to 1.0 at 25. Since 5 is the
// square root of 25 it lies halfway: (0.15 + 1.0) / 2 = 0.575. Weaker impulses and NaN give
// silence, stronger ones stay at full volume.
TEST_F(Sounds, AHarderLandingIsLouderAndOneFrameIsHeardOnce) {
    SoundController& s = AddSound();
    // From the softest heard (1) to full volume (25), evenly with each doubling.
    const LandingCase cases[] = {
        {0.0f, 0.0f},   {0.99f, 0.0f}, {std::nanf(""), 0.0f}, {1.0f, 0.15f},
        {5.0f, 0.575f}, {25.0f, 1.0f}, {400.0f, 1.0f},
    };
    for (const LandingCase& c : cases) {
        SCOPED_TRACE(c.impulse);
        EXPECT_NEAR(s.LandingVolume(c.impulse), c.volume, 1e-5f);
    }

    // Both sides of a contact and every collider report it: one sound, the hardest.
    s.PlayLanding(2.0f);
    // The hardest report stands in the middle, so keeping merely the first or the last one would
    // fail.
    s.PlayLanding(9.0f);
    s.PlayLanding(0.3f);
    ctx.Step(1);
    // A second frame without new reports shows that the landing is not played again.
    ctx.Step(1);
    ASSERT_EQ(Names(), std::vector<std::string>{"Land"});
    EXPECT_FLOAT_EQ(Played()[0].volume, s.LandingVolume(9.0f));

    // Through physics: the same piece thrown onto a floor far below lands louder than onto
    // one just under the belt (at y = 3).
    std::vector<float> volumes;
    conveyor->RunTransporter();
    for (float top : {1.8f, -4.0f}) {
        host::SceneObject& floor = Floor(top);
        ctx.Audio().ClearPlayed();
        ThrowWhenReady();
        ctx.Step(150);
        ASSERT_GE(Count("Land"), 1) << "onto the floor at " << top;
        for (const host::SoundStart& p : Played()) {
            // Only the first landing of the throw is compared; later ones can be bounces, which
            // say nothing about the height of the fall.
            if (p.sound == "Land") {
                volumes.push_back(p.volume);
                break;
            }
        }
        ctx.Scene().Destroy(floor);
        for (size_t i = 0; i < ctx.Scene().RootCount(); ++i) {
            host::SceneObject& root = ctx.Scene().Root(i);
            // Clears the thrown pieces along with the floor, so the next one falls freely to its
            // own floor. The riding piece stays, since it is the next to be thrown.
            if (root.GetComponent<Object>() && &root != Riding()) {
                ctx.Scene().Destroy(root);
            }
        }
        ctx.Step(1);
    }
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_GT(volumes[1], volumes[0] + 0.1f) << volumes[0] << " then " << volumes[1];
}

TEST_F(Sounds, SoundOffIsKeptInTheSettingsFileAcrossARestart) {
    host::TempDir dir;
    const auto file = dir.path() / "heapfall" / "settings.json";
    std::string warning;
    auto settings = host::Settings::OpenFile(file, &warning);
    // Set before the controller is created, so that its sound setting is read from and written to
    // this file.
    host::Settings::SetCurrent(&settings);

    host::SceneObject& first = ctx.Create("Sound");
    auto& before = first.AddComponent<SoundController>();
    EXPECT_TRUE(before.SoundOn()) << "sound is on by default";
    before.ToggleSound();
    EXPECT_FALSE(before.SoundOn());
    before.Play(SoundController::kThrow);
    EXPECT_TRUE(Played().empty()) << "nothing is heard while the sound is off";

    // A restart: the sound controller, the audio and the settings all made anew.
    ctx.Scene().Destroy(first);
    ctx.Step(1);
    host::RecordingAudio audio;
    host::Audio::SetCurrent(&audio);
    // The first settings object still exists here, so the value can only be found if the toggle
    // wrote it to disk at once rather than on destruction.
    auto reopened = host::Settings::OpenFile(file, &warning);
    EXPECT_EQ(warning, "");
    host::Settings::SetCurrent(&reopened);
    auto& after = ctx.Create("Sound").AddComponent<SoundController>();
    EXPECT_FALSE(after.SoundOn());
    after.PlayMerge(3, 1);
    EXPECT_TRUE(audio.PlayedSounds().empty());

    after.SetSoundOn(true);
    after.PlayMerge(3, 1);
    EXPECT_EQ(audio.PlayedSounds().size(), 1u);
    // The fallback passed is false, so true can only come from the file.
    EXPECT_TRUE(host::Settings::OpenFile(file, &warning).GetBool("soundOn", false));

    // A damaged file: the sound is on.
    std::ofstream(file, std::ios::trunc) << "{\"soundOn\": fa";
    auto damaged = host::Settings::OpenFile(file, &warning);
    EXPECT_NE(warning, "");
    host::Settings::SetCurrent(&damaged);
    // Mutes the sink beforehand, so the new controller cannot report sound on merely because the
    // sink happened to be unmuted.
    audio.SetMuted(true);
    EXPECT_TRUE(ctx.Create("Sound").AddComponent<SoundController>().SoundOn());
    // The sink and the settings installed above are locals of this test, while ctx lives on until
    // the fixture is destroyed; its own must be current again before they go.
    host::Audio::SetCurrent(&ctx.Audio());
    host::Settings::SetCurrent(&ctx.Settings());
}

}  // namespace
}  // namespace game::test
