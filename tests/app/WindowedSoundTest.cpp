// The sound of the real windowed program, measured: on a private X server with SDL's disk
// audio driver (which writes the mixed output to a file instead of a device), the automatic
// player plays a level whose target the first merge reaches, and goes on to the next. The sound log
// says which sound started at which output sample; the file must sound at each of them, at its
// level, and be silent everywhere else, without clipping. A second start with the sound off stays
// silent. It runs in real time (about 20 seconds).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "XvfbSession.h"

namespace app {
namespace {

using namespace app::xvfb;

constexpr int kRate = 48000;
// A sound starts with the next buffer the mixer fills: at most two buffers after it is asked.
constexpr int64_t kStartWithin = 2 * 512;

std::vector<int16_t> ReadSamples(const fs::path& file) {
    const std::string bytes = ReadText(file);
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

std::vector<nlohmann::json> ReadLog(const fs::path& file) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(ReadText(file));
    for (std::string line; std::getline(in, line);) {
        lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
}

class WindowedSoundTest : public test_support::ProgramRunner {
protected:
    void SetUp() override {
        if (!OnPath("Xvfb")) {
            GTEST_SKIP() << "Xvfb is not on PATH";
        }
        ProgramRunner::SetUp();
        ASSERT_TRUE(_x.Start(Path("xvfb.txt"))) << ReadText(Path("xvfb.txt"));
        // The data with a level 1 that the first merge ends.
        fs::copy(HEAPFALL_SOURCE_DATA_DIR, Path("data"), fs::copy_options::recursive);
        auto levels = nlohmann::json::parse(ReadText(Path("data/levels.json")));
        levels[0]["toLevelEndPoints"] = 300;
        test_support::WriteText(Path("data/levels.json"), levels.dump());
        for (const auto& s : nlohmann::json::parse(ReadText(Path("data/sounds.json")))) {
            _peaks[s["name"]] = s["volume"];
        }
    }

    // The windowed program with its settings in our folder and its sound going to a file.
    int Play(const std::string& name, const std::string& seconds) {
        std::vector<std::string> env = WindowedEnvironmentFor(_x.display);
        env.push_back("SDL_AUDIODRIVER=disk");
        env.push_back("SDL_DISKAUDIOFILE=" + Path(name + ".raw").string());
        env.push_back("XDG_CONFIG_HOME=" + Path("config").string());
        Child game({{HEAPFALL_BINARY, "--bot", "--level", "1", "--data", Path("data").string(),
                     "--store", ":memory:", "--max-seconds", seconds, "--report",
                     Path(name + ".json").string(), "--sound-log", Path(name + ".jsonl").string()},
                    env,
                    "/dev/null",
                    Path(name + "-err.txt")});
        const auto code = game.Wait(120s);
        return code.value_or(-100);
    }

    XServer _x;
    std::map<std::string, double> _peaks;
};

TEST_F(WindowedSoundTest, APlayedLevelIsHeardAtTheLoggedSamplesAndNowhereElse) {
    // A damaged settings file: one warning, and the sound is on.
    test_support::WriteText(Path("config/heapfall/settings.json"), "{\"soundOn\": tr");
    ASSERT_EQ(Play("on", "14"), 0) << ReadText(Path("on-err.txt"));
    EXPECT_NE(ReadText(Path("on-err.txt")).find("settings.json is damaged"), std::string::npos);

    const auto report = nlohmann::json::parse(ReadText(Path("on.json")));
    const auto log = ReadLog(Path("on.jsonl"));
    const auto samples = ReadSamples(Path("on.raw"));
    ASSERT_FALSE(log.empty());
    ASSERT_FALSE(samples.empty());

    // The expected sequence: a throw first, one per throw, the merge, and the level's end
    // after them (the player then goes on to level 2, whose sounds follow).
    ASSERT_TRUE(report.contains("levels") && !report["levels"].empty()) << report.dump();
    const auto& first = report["levels"][0];
    ASSERT_TRUE(first.value("completed", false)) << report.dump();
    std::map<std::string, int> counts, total;
    bool ended = false;
    for (const auto& e : log) {
        const std::string sound = e["sound"];
        ++total[sound];
        if (!ended) {
            ++counts[sound];
            ended = sound == "LevelEnd";
        }
    }
    EXPECT_EQ(log.front()["sound"], "Throw");
    ASSERT_TRUE(ended) << "no level end was heard";
    EXPECT_EQ(counts["Throw"], first.value("throws", -1));
    EXPECT_EQ(counts["Merge"], first.value("merges", -1));
    EXPECT_GE(counts["Land"], 1);
    EXPECT_EQ(total["Throw"], report.value("throws", -1));
    EXPECT_EQ(total["LevelEnd"], 1);

    // Where each sound may sound: from its start to its end, plus the start's slack.
    const auto n = static_cast<int64_t>(samples.size());
    std::vector<bool> sounding(samples.size(), false);
    for (const auto& e : log) {
        const int64_t at = e["sample"];
        const auto length = static_cast<int64_t>(e["seconds"].get<double>() * kRate);
        for (int64_t i = at; i < std::min(n, at + length + kStartWithin + 1); ++i) {
            sounding[static_cast<size_t>(i)] = true;
        }
    }
    int64_t stray = 0, loudest = 0;
    for (int64_t i = 0; i < n; ++i) {
        const int64_t v = std::abs(static_cast<int64_t>(samples[static_cast<size_t>(i)]));
        loudest = std::max(loudest, v);
        stray += !sounding[static_cast<size_t>(i)] && v != 0 ? 1 : 0;
    }
    EXPECT_EQ(stray, 0) << "sound where none was started";
    EXPECT_LT(loudest, 32767) << "the mix clipped";
    EXPECT_LE(loudest, static_cast<int64_t>(0.9 * 32767) + 1) << "past the headroom";

    for (const auto& e : log) {
        const std::string sound = e["sound"];
        SCOPED_TRACE(sound + " at sample " + std::to_string(e["sample"].get<int64_t>()));
        const int64_t at = e["sample"];
        ASSERT_LT(at, n) << "logged after the output ended";
        // Silent just before a sound that starts alone, and sounding right after.
        bool alone = true;
        for (const auto& other : log) {
            const int64_t from = other["sample"];
            const auto to =
                from + static_cast<int64_t>(other["seconds"].get<double>() * kRate) + kStartWithin;
            alone = alone && (&other == &e || to < at - 512 || from > at);
        }
        if (alone) {
            int64_t first = -1;
            for (int64_t i = std::max<int64_t>(0, at - 512); i < n && first < 0; ++i) {
                first = samples[static_cast<size_t>(i)] != 0 ? i : -1;
            }
            EXPECT_GE(first, at);
            EXPECT_LE(first, at + kStartWithin);
        }
        // At its level: the loudest sample of its span is near its peak times its gain.
        const double expected = _peaks.at(sound) * e["gain"].get<double>() * 32767;
        const auto length = static_cast<int64_t>(e["seconds"].get<double>() * kRate);
        int64_t peak = 0;
        for (int64_t i = at; i < std::min(n, at + length + kStartWithin); ++i) {
            peak = std::max<int64_t>(peak, std::abs(samples[static_cast<size_t>(i)]));
        }
        EXPECT_GE(static_cast<double>(peak), 0.8 * expected);
    }
}

TEST_F(WindowedSoundTest, WithTheSoundOffInTheSettingsNothingIsHeard) {
    test_support::WriteText(Path("config/heapfall/settings.json"), R"({"soundOn": false})");
    ASSERT_EQ(Play("off", "4"), 0) << ReadText(Path("off-err.txt"));
    const auto report = nlohmann::json::parse(ReadText(Path("off.json")));
    EXPECT_GE(report.value("throws", 0), 1) << "the bot threw; only the sound was off";
    EXPECT_EQ(ReadText(Path("off.jsonl")), "");
    const auto samples = ReadSamples(Path("off.raw"));
    EXPECT_GT(samples.size(), static_cast<size_t>(3 * kRate)) << "the output ran all along";
    EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](int16_t v) { return v == 0; }));
    EXPECT_EQ(ReadText(Path("config/heapfall/settings.json")), R"({"soundOn": false})")
        << "reading the setting leaves the file as it was";
}

}  // namespace
}  // namespace app
