// The program's sounds from the outside: a level played headless logs one sound per game
// event (--sound-log), in the order they happened; the automatic player's presses on the
// screens are heard and never turn the sound off; a bad sound bank stops the program before it
// plays.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramRunner.h"

namespace app {
namespace {

using namespace app::test_support;
using SoundLogTest = ProgramRunner;

// Reads one JSON value per line. Parsing does not throw: a malformed line becomes a discarded
// value, for which is_object() is false, so the caller can fail on it. A missing file gives an
// empty list.
std::vector<nlohmann::json> ReadLog(const fs::path& file) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(ReadText(file));
    for (std::string line; std::getline(in, line);) {
        lines.push_back(nlohmann::json::parse(line, nullptr, false));
    }
    return lines;
}

// Pairs a level with the sound that must close its log: here level 1 is won by the bot and level
// 11 is lost.
struct LevelCase {
    int level;
    const char* end;  // the last sound
};

TEST_F(SoundLogTest, APlayedLevelSoundsEveryThrowMergeAndLostPieceThenItsEnd) {
    for (const LevelCase c : {LevelCase{1, "LevelEnd"}, LevelCase{11, "GameOver"}}) {
        SCOPED_TRACE(c.level);
        // No --max-seconds is given, so the level runs to its own end, which the last sound
        // depends on.
        const auto run = Run({"--headless", "--bot", "--level", std::to_string(c.level), "--report",
                              Path("r.json").string(), "--sound-log", Path("s.jsonl").string()});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const auto report = Report("r.json");
        const auto log = ReadLog(Path("s.jsonl"));
        ASSERT_FALSE(log.empty());
        std::map<std::string, int> counts;
        uint64_t frame = 0;
        bool thrown = false;
        for (const auto& line : log) {
            ASSERT_TRUE(line.is_object());
            const std::string sound = line.value("sound", "");
            ++counts[sound];
            // Equal frames are allowed, since several sounds can fall in one frame; only a step
            // back fails.
            EXPECT_GE(line.value("frame", uint64_t{0}), frame) << "in the order they happened";
            frame = line.value("frame", uint64_t{0});
            EXPECT_TRUE(thrown || sound == "Throw") << "nothing sounds before the first throw";
            // Set after the first line whatever it was, so the check above bites on the opening
            // sound alone.
            thrown = true;
            const double volume = line.value("volume", -1.0), gain = line.value("gain", -1.0);
            EXPECT_GT(volume, 0.0);
            EXPECT_LE(volume, 1.0);
            EXPECT_LE(gain, volume + 1e-6);
            EXPECT_GE(line.value("pitch", 0.0), 1.0);
            EXPECT_GT(line.value("seconds", 0.0), 0.0) << sound << " is in the bank";
        }
        // The fallback of -1 can never equal a count, so a key missing from the report fails.
        EXPECT_EQ(counts["Throw"], report.value("throws", -1));
        EXPECT_EQ(counts["Merge"], report.value("merges", -1));
        EXPECT_EQ(counts["Lost"], report.value("lost", -1));
        // With 20 throws and 3 pieces lost, at least 17 landings are due. It is a lower bound, so
        // further landings are accepted.
        EXPECT_GE(counts["Land"], counts["Throw"] - counts["Lost"]) << "every piece kept landed";
        EXPECT_EQ(counts[c.end], 1);
        EXPECT_EQ(log.back().value("sound", ""), c.end);
        // Looking a name up in the map adds it, so Throw, Merge, Lost, Land and the end sound are
        // all present by now, even at 0. A sixth entry means some other sound was logged.
        EXPECT_EQ(counts.size(), 5u) << "no other sound";
    }
}

TEST_F(SoundLogTest, TheBotsPressesBetweenLevelsAreHeardAndNeverTurnTheSoundOff) {
    // Levels that end as they start: many screens and presses in half a minute of play.
    const fs::path data = Path("data");
    fs::copy(HEAPFALL_SOURCE_DATA_DIR, data, fs::copy_options::recursive);
    auto levels = nlohmann::json::parse(ReadText(data / "levels.json"));
    for (auto& level : levels) {
        // With no points needed a level is won at once, which packs many level ends into the 30 s.
        level["toLevelEndPoints"] = 0;
    }
    WriteText(data / "levels.json", levels.dump());
    const auto run =
        Run({"--headless", "--bot", "--data", data.string(), "--max-seconds", "30", "--report",
             Path("r.json").string(), "--sound-log", Path("s.jsonl").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto report = Report("r.json");
    const auto& played = report["levels"];
    ASSERT_GE(played.size(), 8u) << "past level 6, through the level choice";
    std::map<std::string, int> counts;
    for (const auto& line : ReadLog(Path("s.jsonl"))) {
        ++counts[line.value("sound", "")];
    }
    int completed = 0;
    for (const auto& level : played) {
        // Counts only finished levels, because the time limit can cut the last one short.
        completed += level.value("completed", false) ? 1 : 0;
    }
    // If a press had muted the game, the later ends would be missing from the log and this count
    // would fall short.
    EXPECT_EQ(counts["LevelEnd"], completed) << "every end heard: the sound stayed on";
    // With 8 levels played, at least 7 presses must be heard; the first level needs none because
    // the program starts it.
    EXPECT_GE(counts["Button"], static_cast<int>(played.size()) - 1)
        << "every level after the first started with a press";
    EXPECT_EQ(counts["Locked"], 0) << "the bot presses only open buttons";
}

struct BankCase {
    const char* what;
    std::string (*edit)(std::string);  // null: the file is removed
    const char* error;
};

TEST_F(SoundLogTest, ABadSoundBankExitsTwoWithOneLine) {
    const BankCase cases[] = {
        {"a sound the game plays is missing",
         [](std::string s) {
             // The length 15 covers the key and its value with their quotes. If the bank no longer
             // holds this text, replace throws on the npos position and the test fails instead of
             // running on unchanged data.
             const auto at = s.find("\"name\": \"Merge\"");
             return s.replace(at, 15, "\"name\": \"Merged\"");
         },
         "heapfall: data/sounds.json: /: expected a sound named \"Merge\" (the game plays it)\n"},
        {"a value out of range",
         [](std::string s) {
             // The first match has to lie in the bank's first entry, as the expected message
             // points to /0/volume.
             const auto at = s.find("\"volume\": 0.35");
             return s.replace(at, 14, "\"volume\": 3");
         },
         "heapfall: data/sounds.json: /0/volume: expected a level above 0 and at most 1, got "
         "number 3\n"},
        {"no bank", nullptr,
         "heapfall: data/sounds.json: cannot be read (No such file or directory)\n"},
    };
    const fs::path data = Path("data");
    fs::copy(HEAPFALL_SOURCE_DATA_DIR, data, fs::copy_options::recursive);
    const std::string bank = ReadText(data / "sounds.json");
    for (const BankCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.edit) {
            // Each edit starts from the bank as first read, so one case's damage does not carry
            // over into the next.
            WriteText(data / "sounds.json", c.edit(bank));
        } else {
            fs::remove(data / "sounds.json");
        }
        const auto run = Run({"--headless", "--max-seconds", "1", "--data", data.string()});
        EXPECT_EQ(run.exitCode, 2);
        // The whole of stderr is compared, which also proves it is a single line. The message
        // names the file as data/sounds.json although --data was absolute, so the scratch path
        // does not appear in it.
        EXPECT_EQ(run.err, c.error);
    }
    // Runs without --data, so the copy left without a bank plays no part; an output that cannot be
    // opened exits 1, not 2.
    const auto unwritable =
        Run({"--headless", "--max-seconds", "1", "--sound-log", Path("no/such/dir/s").string()});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_NE(unwritable.err.find("cannot write the sound log"), std::string::npos);
}

}  // namespace
}  // namespace app
