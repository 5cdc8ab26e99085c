// The automatic player meets the pause card (a window hidden while it plays): it presses
// Resume and plays the session on through the screens.
#include <gtest/gtest.h>

#include "app/Bot.h"
#include "app/GameComponents.h"
#include "host/testing/HeadlessContext.h"
#include "rules/GameData.h"
#include "rules/RulesTestScene.h"
#include "rules/RunStats.h"
#include "ui/PauseWidget.h"

namespace app {
namespace {

class BotPause : public game::testing::GlobalsReset {
protected:
    void SetUp() override {
        GlobalsReset::SetUp();
        RegisterGameComponents();
        ctx.LoadData(HEAPFALL_SOURCE_DATA_DIR);
    }
    // Frames with the player looking after each, as the program runs them.
    void Play(Bot& bot, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            ctx.Step();
            bot.AfterFrame(ctx.Scene());
        }
    }
    host::HeadlessContext ctx;
};

TEST_F(BotPause, TheBotPressesResumeAndPlaysOnThroughTheScreens) {
    for (BotTypes type : {BotTypes::Careful, BotTypes::Casual}) {
        SCOPED_TRACE(type == BotTypes::Careful ? "careful" : "casual");
        Bot bot(ctx.Touches(), 1, type);
        Play(bot, 5);
        const int32_t throwsBefore = game::RunStats::throws;
        ASSERT_GT(throwsBefore, 0);
        game::PauseWidget::instance->Pause();
        ASSERT_TRUE(game::PauseWidget::Paused());
        Play(bot, 2);
        EXPECT_FALSE(game::PauseWidget::Paused()) << "Resume pressed";
        EXPECT_FLOAT_EQ(ctx.Scene().TimeScale(), game::GameData::TimeScale());
        Play(bot, 10);
        EXPECT_GT(game::RunStats::throws, throwsBefore) << "and it throws again";
    }
    // A whole level to its end, and the next one started from the level end's Next.
    Bot bot(ctx.Touches(), 1);
    for (int i = 0; i < 300 && game::RunStats::levels.size() < 2; ++i) {
        Play(bot, 1);
    }
    EXPECT_GE(game::RunStats::levels.size(), 2u);
    EXPECT_TRUE(game::RunStats::levels.front().completed);
}

}  // namespace
}  // namespace app
