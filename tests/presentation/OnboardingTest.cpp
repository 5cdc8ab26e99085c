// The first-time hints of the scene data: "Tap to drop" on the first start of level 1 until the
// first throw (which the tap that ends it also makes), "Three alike merge" after the first
// landing until the first merge, the badge note once; none again after a restart with the
// same settings file, and none on other levels.
#include "presentation/Onboarding.h"

#include <gtest/gtest.h>

#include <string>

#include "app/GameComponents.h"
#include "host/SqliteTesting.h"
#include "host/store/Settings.h"
#include "host/testing/HeadlessContext.h"
#include "host/ui/UiText.h"
#include "pieces/TransporterController.h"
#include "rules/GameData.h"
#include "rules/LevelProgressSaver.h"
#include "rules/LevelStarter.h"
#include "rules/RulesTestScene.h"
#include "ui/Restart.h"

namespace game {
namespace {

class OnboardingTest : public testing::GlobalsReset {
protected:
    void SetUp() override {
        GlobalsReset::SetUp();
        app::RegisterGameComponents();
        Open();
    }
    void TearDown() override {
        host::Settings::SetCurrent(&ctx.Settings());
        GlobalsReset::TearDown();
    }

    // The settings as a start of the program reads them from the file.
    void Open() {
        settings.Flush();  // what this run wrote, in the file before it is read again
        std::string warning;
        settings = host::Settings::OpenFile(file, &warning);
        ASSERT_EQ(warning, "");
        host::Settings::SetCurrent(&settings);
    }
    void Restart() {
        Open();
        ctx.Create("Restart").AddComponent<game::Restart>().RestartScene();
        ctx.Step(2);
    }
    Onboarding& Hints() { return *Onboarding::instance; }
    std::string Text(const char* hint) {
        return ctx.Scene()
            .Find(std::string("UI/Game/Hints/") + hint + "/Label")
            ->GetComponent<host::UiText>()
            ->Text();
    }
    int32_t Pieces() { return TransporterController::instance->CurrentObjectNumber(); }
    // A tap in the middle of the playfield once the belt allows a throw.
    void Throw() {
        for (int i = 0; i < 300 && !TransporterController::instance->ThrowEnabled(); ++i) {
            ctx.Step(1);
        }
        ctx.Tap({540, 1000});
        ctx.Step(1);
    }
    // Steps until the hint shows, at most `seconds`; whether it did.
    bool StepUntil(bool (Onboarding::*shown)() const, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            if ((Hints().*shown)()) {
                return true;
            }
            ctx.Step(1);
        }
        return (Hints().*shown)();
    }
    bool Done(std::string_view key) {
        settings.Flush();  // written off the game thread
        std::string warning;
        return host::Settings::OpenFile(file, &warning).GetBool(key, false);
    }

    host::TempDir dir;
    std::filesystem::path file = dir.path() / "heapfall" / "settings.json";
    host::Settings settings;
    host::HeadlessContext ctx;
};

TEST_F(OnboardingTest, EachHintShowsUntilDoneAndNeverAgainAfterARestart) {
    ctx.LoadData(HEAPFALL_SOURCE_DATA_DIR);
    ctx.Step(2);
    ASSERT_EQ(GameData::CurrentLevel(), 1);
    EXPECT_TRUE(Hints().TapShown());
    EXPECT_EQ(Text("TapHint"), "Tap to drop");
    EXPECT_TRUE(ctx.Scene().Find("UI/Game/Hints/TapHand")->ActiveSelf());
    EXPECT_FALSE(Hints().MergeShown()) << "one hint at a time";

    const int32_t before = Pieces();
    Throw();
    EXPECT_EQ(Pieces(), before + 1) << "the tap that ends the hint also throws";
    EXPECT_FALSE(Hints().TapShown());
    EXPECT_FALSE(ctx.Scene().Find("UI/Game/Hints/TapHand")->ActiveSelf());
    EXPECT_TRUE(Done(Onboarding::kTapDone)) << "kept in the settings file at once";
    EXPECT_FALSE(Hints().MergeShown()) << "not before the piece lands";
    ASSERT_TRUE(StepUntil(&Onboarding::MergeShown, 4)) << "after the first landing";
    EXPECT_EQ(Text("MergeHint"), "Three alike merge");

    // Quit before a merge: the next start asks for the merge again, not for the tap.
    Restart();
    ASSERT_EQ(GameData::CurrentLevel(), 1);
    EXPECT_FALSE(Hints().TapShown());
    Throw();
    ASSERT_TRUE(StepUntil(&Onboarding::MergeShown, 4));
    host::SceneObject& piece = *TransporterController::instance->CurrentObject();
    Hints().NoteMerge(&piece);
    EXPECT_FALSE(Hints().MergeShown()) << "gone once the player has merged";
    EXPECT_TRUE(Done(Onboarding::kMergeDone));
    EXPECT_TRUE(Hints().BadgeShown()) << "the first badge is explained";
    EXPECT_TRUE(Done(Onboarding::kBadgeDone));
    ctx.StepSeconds(Hints().badgeSeconds + 0.1f);
    EXPECT_FALSE(Hints().BadgeShown()) << "for a few seconds only";

    // With everything done a new start shows nothing, whatever happens.
    Restart();
    EXPECT_FALSE(Hints().TapShown());
    Throw();
    EXPECT_FALSE(StepUntil(&Onboarding::MergeShown, 3));
    Hints().NoteMerge(TransporterController::instance->CurrentObject());
    EXPECT_FALSE(Hints().BadgeShown());
}

TEST_F(OnboardingTest, OnlyLevelOneTeachesTheTapAndAMergeWithoutABadgeExplainsNone) {
    LevelProgressSaver::SetLevelPassed(1);
    LevelStarter::openingLevel = 2;
    ctx.LoadData(HEAPFALL_SOURCE_DATA_DIR);
    ctx.Step(2);
    ASSERT_EQ(GameData::CurrentLevel(), 2);
    EXPECT_FALSE(Hints().TapShown());
    Throw();
    EXPECT_FALSE(StepUntil(&Onboarding::MergeShown, 3));
    EXPECT_FALSE(Done(Onboarding::kTapDone)) << "level 1 still teaches it";
    Hints().NoteMerge(nullptr);  // a kind that vanishes as it merges
    EXPECT_FALSE(Hints().BadgeShown());
    EXPECT_FALSE(Done(Onboarding::kBadgeDone)) << "kept for the first badge";
    LevelStarter::openingLevel.reset();
}

}  // namespace
}  // namespace game
