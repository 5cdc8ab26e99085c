#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "StoredInt.h"

// The built program playing levels on its own: `heapfall --headless --bot --level N`.
namespace app {
namespace {

namespace fs = std::filesystem;

using namespace app::test_support;

class HeadlessPlayTest : public ProgramRunner {
protected:
    // Plays a level with the bot and returns its report.
    nlohmann::json Play(int level, int seed, double maxSeconds,
                        std::vector<std::string> extra = {}) {
        const std::string report = Path("report-" + std::to_string(_reports++) + ".json");
        std::vector<std::string> args{"--headless",    "--bot",
                                      "--level",       std::to_string(level),
                                      "--seed",        std::to_string(seed),
                                      "--max-seconds", std::to_string(maxSeconds),
                                      "--report",      report};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto run = Run(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return nlohmann::json::parse(ReadText(report), nullptr, false);
    }

    // Level n's record in the shipped catalogue.
    static nlohmann::json Level(int n) {
        const auto levels = nlohmann::json::parse(
            ReadText(fs::path(HEAPFALL_SOURCE_DATA_DIR) / "levels.json"), nullptr, false);
        return levels.at(static_cast<size_t>(n - 1));
    }

    // The report without its wall-clock figures, which differ from run to run.
    static nlohmann::json WithoutWallTime(nlohmann::json report) {
        report.erase("wall_seconds");
        report.erase("bot_seconds");
        return report;
    }

private:
    int _reports = 0;
};

TEST_F(HeadlessPlayTest, UnknownLevelExitsTwoWithOneLineBeforePlaying) {
    for (const char* level : {"15", "99"}) {
        SCOPED_TRACE(level);
        const auto run = Run({"--headless", "--bot", "--level", level, "--report", Path("r.json")});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(level), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(Path("r.json")));
    }
}

TEST_F(HeadlessPlayTest, WithoutLevelOrBotTheNormalOpeningStartsLevelOneAndNothingIsThrown) {
    const std::string report = Path("r.json");
    const auto run = Run({"--headless", "--max-seconds", "5", "--report", report});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto r = nlohmann::json::parse(ReadText(report), nullptr, false);
    EXPECT_EQ(r.value("level", 0), 1);
    EXPECT_EQ(r.value("throws", -1), 0);
    EXPECT_EQ(r.value("frames", 0), 300);
}

TEST_F(HeadlessPlayTest, TheBotPassesLevelOneInAboutAMinute) {
    const auto r = Play(1, 1, 600);
    ASSERT_TRUE(r.is_object());
    EXPECT_TRUE(r.value("completed", false)) << r.dump();
    EXPECT_FALSE(r.value("endless", true));
    EXPECT_FALSE(r.value("game_over", true));
    EXPECT_GE(r.value("score", 0), Level(1).value("toLevelEndPoints", 0));
    EXPECT_GT(r.value("merges", 0), 0);
    EXPECT_GT(r.value("throws", 0), 0);
    // The catalogue aims level 1 at about a minute of the bot's play; the margins leave room
    // for changes in the physics tuning, not for a level that lasts five.
    const double seconds = r.value("game_seconds", 0.0);
    EXPECT_GT(seconds, 40.0);
    EXPECT_LT(seconds, 150.0);
}

TEST_F(HeadlessPlayTest, WithoutALevelTheBotPlaysOnThroughTheScreensBetweenLevels) {
    const std::string report = Path("session.json");
    const auto run =
        Run({"--headless", "--bot", "--seed", "1", "--max-seconds", "700", "--report", report});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto r = nlohmann::json::parse(ReadText(report), nullptr, false);
    ASSERT_TRUE(r.is_object());
    const auto& levels = r["levels"];
    ASSERT_GE(levels.size(), 4u) << r.dump();
    int throws = 0, merges = 0, lost = 0, score = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
        const auto& l = levels[i];
        EXPECT_EQ(l.value("level", 0), static_cast<int>(i) + 1) << "levels in order from the first";
        EXPECT_EQ(l.value("completed", false), i + 1 < levels.size()) << l.dump();
        EXPECT_FALSE(l.value("endless", true));
        EXPECT_GT(l.value("game_seconds", 0.0), 0.0);
        throws += l.value("throws", 0);
        merges += l.value("merges", 0);
        lost += l.value("lost", 0);
        score += l.value("score", 0);
    }
    // The run's fields sum the levels up; `level` is the last one played.
    EXPECT_EQ(r.value("throws", -1), throws);
    EXPECT_EQ(r.value("merges", -1), merges);
    EXPECT_EQ(r.value("lost", -1), lost);
    EXPECT_EQ(r.value("score", -1), score);
    EXPECT_EQ(r.value("level", 0), static_cast<int>(levels.size()));
    EXPECT_NEAR(r.value("game_seconds", 0.0), 700.0, 0.1);
}

TEST_F(HeadlessPlayTest, AnEndlessLevelEndsInGameOverOrAtTheTimeLimit) {
    const auto r = Play(11, 1, 300);
    ASSERT_TRUE(r.is_object());
    EXPECT_TRUE(r.value("endless", false));
    EXPECT_FALSE(r.value("completed", true));
    if (r.value("game_over", false)) {
        EXPECT_GE(r.value("lost", 0), Level(11).value("lifes", 0));  // one piece for each life
        EXPECT_LT(r.value("game_seconds", 0.0), 300.0);
    } else {
        EXPECT_NEAR(r.value("game_seconds", 0.0), 300.0, 0.05);
    }
    EXPECT_GT(r.value("merges", 0), 0);
}

TEST_F(HeadlessPlayTest, TheReportCountsTheSpecialPiecesThatWentOff) {
    // Level 9 draws the chain saw and the gasoline can, level 1 no specials at all.
    const auto specials = Play(9, 1, 120);
    ASSERT_TRUE(specials.is_object());
    const auto& went = specials["specials"];
    ASSERT_TRUE(went.is_object()) << specials.dump();
    EXPECT_GT(went.value("saws", 0) + went.value("gasoline", 0), 0) << went.dump();
    EXPECT_EQ(went.value("paint", -1), 0);
    EXPECT_EQ(went.value("rockets", -1), 0);
    // The level's own entry counts the same: it is the only level of the run.
    ASSERT_EQ(specials["levels"].size(), 1u);
    EXPECT_EQ(specials["levels"][0]["specials"], went);

    const auto plain = Play(1, 1, 30);
    EXPECT_EQ(plain["specials"],
              nlohmann::json({{"saws", 0}, {"gasoline", 0}, {"paint", 0}, {"rockets", 0}}));
}

TEST_F(HeadlessPlayTest, TheSameSeedAndLevelGiveTheSameRunForEitherPlayer) {
    for (const char* player : {"careful", "casual"}) {
        SCOPED_TRACE(player);
        const auto a = Play(3, 7, 90, {"--bot", player});
        const auto b = Play(3, 7, 90, {"--bot", player});
        ASSERT_TRUE(a.is_object() && b.is_object());
        EXPECT_GT(a.value("throws", 0), 10);
        EXPECT_EQ(WithoutWallTime(a), WithoutWallTime(b));
    }
}

// The casual player taps without waiting for the pile, late and off its aim: it plays another
// game than the careful one on the same seed, yet throws steadily and merges.
TEST_F(HeadlessPlayTest, TheCasualPlayerThrowsAndMergesInItsOwnWay) {
    const auto careful = Play(2, 1, 120);
    const auto casual = Play(2, 1, 120, {"--bot", "casual"});
    ASSERT_TRUE(careful.is_object() && casual.is_object());
    EXPECT_GT(casual.value("throws", 0), 25) << "about one throw every 4 s or more often";
    EXPECT_GT(casual.value("merges", 0), 0);
    EXPECT_NE(WithoutWallTime(casual), WithoutWallTime(careful));
}

TEST_F(HeadlessPlayTest, ARecordedBotRunReplaysToTheSameReport) {
    const auto recorded = Play(1, 2, 600, {"--record", Path("run.rec")});
    ASSERT_TRUE(recorded.is_object());
    ASSERT_TRUE(recorded.value("completed", false)) << recorded.dump();
    const std::string report = Path("replayed.json");
    const auto run = Run({"--headless", "--replay", Path("run.rec"), "--report", report});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto replayed = nlohmann::json::parse(ReadText(report), nullptr, false);
    EXPECT_EQ(WithoutWallTime(replayed), WithoutWallTime(recorded));
}

// Key -> kind (0 int, 1 float) as the store file holds them.
std::map<std::string, int> StoredKeys(const std::string& file) {
    std::map<std::string, int> keys;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << file;
        sqlite3_close(db);
        return keys;
    }
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, kind FROM kv", -1, &select, nullptr) == SQLITE_OK) {
        while (sqlite3_step(select) == SQLITE_ROW) {
            keys[reinterpret_cast<const char*>(sqlite3_column_text(select, 0))] =
                sqlite3_column_int(select, 1);
        }
    } else {
        ADD_FAILURE() << sqlite3_errmsg(db);
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return keys;
}

// A first session through the screens' buttons: levels 1 to 10 in order, each passed, and the
// endless panel open at its score (45000, within the ten levels' targets) once they are: the next
// level played is endless. With seed 1 the ten levels take about 1700 s of game time.
TEST_F(HeadlessPlayTest, AFirstSessionPassesLevelsOneToTenThroughTheMenusAndOpensTheEndlessPanel) {
    const std::string store = Path("progress.db"), report = Path("first.json");
    const auto run = Run({"--headless", "--bot", "--seed", "1", "--max-seconds", "3000", "--store",
                          store, "--report", report});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto r = nlohmann::json::parse(ReadText(report), nullptr, false);
    ASSERT_TRUE(r.is_object());
    const auto& levels = r["levels"];
    ASSERT_GE(levels.size(), 11u) << r.dump();
    int total = 0;
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(levels[i].value("level", 0), static_cast<int>(i) + 1) << levels[i].dump();
        EXPECT_TRUE(levels[i].value("completed", false)) << levels[i].dump();
        total += levels[i].value("score", 0);
    }
    EXPECT_GE(total, 45000) << "enough for the endless panel";
    EXPECT_EQ(levels[10].value("level", 0), 11) << "the first endless level";
    EXPECT_TRUE(levels[10].value("endless", false));

    const auto keys = StoredKeys(store);
    EXPECT_EQ(test_support::StoredInt(store, "prizeEndless"), 1)
        << "shown once the total passed 10000";
    for (const auto& [key, kind] : keys) {
        const bool level = key.find_first_not_of("0123456789") == std::string::npos;
        const bool known = key == "curScore" || key == "RecordCount" || key == "prizeEndless" ||
                           key == "prizeEndlessFast" || key == "curLevel";
        EXPECT_TRUE(level || known) << key;
        EXPECT_EQ(kind, key == "RecordCount" ? 1 : 0) << key;
    }
}

TEST_F(HeadlessPlayTest, APlayedLevelLeavesExactlyTheProgressKeys) {
    const std::string store = Path("progress.db");
    const auto first = Play(1, 1, 600, {"--store", store});
    ASSERT_TRUE(first.value("completed", false)) << first.dump();
    const std::map<std::string, int> afterOne{
        {"1", 0}, {"curScore", 0}, {"RecordCount", 1}, {"curLevel", 0}};
    EXPECT_EQ(StoredKeys(store), afterOne);

    // An endless level adds its own passed flag once the game is over.
    const auto over = Play(12, 1, 600, {"--store", store});
    std::map<std::string, int> afterTwo = afterOne;
    if (over.value("game_over", false)) {
        afterTwo["12"] = 0;
    }
    EXPECT_EQ(StoredKeys(store), afterTwo);
}

TEST_F(HeadlessPlayTest, WhileAnotherCopyHoldsTheStoreAGamePlaysOnButSavesNothingAndSaysSo) {
    const std::string store = Path("progress.db");
    const auto first = Play(1, 1, 600, {"--store", store});
    ASSERT_TRUE(first.value("completed", false)) << first.dump();
    const std::string saved = ReadText(store);

    // What a running copy holds while it has the store open.
    const int lock = open((store + ".lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
    const auto second = Run({"--headless", "--bot", "--level", "1", "--seed", "1", "--store", store,
                             "--report", Path("second.json")});
    close(lock);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_TRUE(Report("second.json").value("completed", false));
    EXPECT_EQ(Lines(second.err), 2u) << second.err;
    EXPECT_NE(second.err.find("heapfall: store file " + store +
                              " is in use by another copy of the game; progress is read from it "
                              "but will not be saved\n"),
              std::string::npos)
        << second.err;
    // It read the first game's total and added its own, but kept it to itself.
    const std::string total = std::to_string(2 * first.value("score", 0));
    EXPECT_NE(second.err.find("heapfall: not saved to " + store +
                              ", which is in use by another copy of the game: "),
              std::string::npos)
        << second.err;
    EXPECT_NE(second.err.find("curScore = " + total), std::string::npos) << second.err;
    EXPECT_EQ(ReadText(store), saved);
}

}  // namespace
}  // namespace app
