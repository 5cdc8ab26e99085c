// The sound of the real windowed program, measured: on a private X server with SDL's disk
// audio driver (which writes the mixed output to a file instead of a device), a level played
// by the automatic player headless is replayed in the window (the same game, frame by frame,
// at the display's pace). It must start the same sounds as the headless run, and the output
// file must sound at each logged sample, at its level, and be silent everywhere else, without
// clipping. A start with the sound off stays silent. It runs in real time (about 20 seconds).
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
    int Windowed(const std::string& name, std::vector<std::string> args) {
        std::vector<std::string> env = WindowedEnvironmentFor(_x.display);
        std::erase_if(env, [](const std::string& e) {
            return e.starts_with("SDL_AUDIODRIVER=") || e.starts_with("SDL_DISKAUDIOFILE=") ||
                   e.starts_with("XDG_CONFIG_HOME=");
        });
        env.push_back("SDL_AUDIODRIVER=disk");
        env.push_back("SDL_DISKAUDIOFILE=" + Path(name + ".raw").string());
        env.push_back("XDG_CONFIG_HOME=" + Path("config").string());
        args.insert(args.begin(), HEAPFALL_BINARY);
        for (const char* arg : {"--data", "--report", "--sound-log"}) {
            args.push_back(arg);
        }
        args.insert(args.end() - 2, Path("data").string());
        args.insert(args.end() - 1, Path(name + ".json").string());
        args.push_back(Path(name + ".jsonl").string());
        Child game({args, env, "/dev/null", Path(name + "-err.txt")});
        return game.Wait(120s).value_or(-100);
    }

    XServer _x;
    std::map<std::string, double> _peaks;
};

TEST_F(WindowedSoundTest, APlayedLevelIsHeardAtTheLoggedSamplesAndNowhereElse) {
    // The level played headless; with seed 1 the first merge comes after five throws.
    const auto headless =
        Run({"--headless", "--bot", "--level", "1", "--data", Path("data").string(), "--record",
             Path("run.rec").string(), "--report", Path("h.json").string(), "--sound-log",
             Path("h.jsonl").string()});
    ASSERT_EQ(headless.exitCode, 0) << headless.err;
    const auto report = nlohmann::json::parse(ReadText(Path("h.json")));
    ASSERT_TRUE(report.value("completed", false)) << report.dump();

    // A damaged settings file: one warning, and the sound is on.
    test_support::WriteText(Path("config/heapfall/settings.json"), "{\"soundOn\": tr");
    ASSERT_EQ(Windowed("on", {"--replay", Path("run.rec").string()}), 0)
        << ReadText(Path("on-err.txt"));
    EXPECT_NE(ReadText(Path("on-err.txt")).find("settings.json is damaged"), std::string::npos);

    const auto expected = ReadLog(Path("h.jsonl"));
    const auto log = ReadLog(Path("on.jsonl"));
    const auto samples = ReadSamples(Path("on.raw"));
    ASSERT_FALSE(samples.empty());

    // The expected sequence: the headless run's, a throw first, one per throw, the merge,
    // and the level's end.
    ASSERT_EQ(log.size(), expected.size());
    for (size_t i = 0; i < log.size(); ++i) {
        for (const char* key : {"frame", "sound", "volume", "pitch"}) {
            EXPECT_EQ(log[i][key], expected[i][key]) << "sound " << i << ": " << key;
        }
    }
    std::map<std::string, int> counts;
    for (const auto& e : log) {
        ++counts[e["sound"].get<std::string>()];
    }
    EXPECT_EQ(log.front()["sound"], "Throw");
    EXPECT_EQ(counts["Throw"], report.value("throws", -1));
    EXPECT_EQ(counts["Merge"], report.value("merges", -1));
    EXPECT_GE(counts["Land"], 1);
    EXPECT_EQ(counts["LevelEnd"], 1);
    // After the end only what still falls is heard.
    bool ended = false;
    for (const auto& e : log) {
        EXPECT_TRUE(!ended || e["sound"] == "Land") << e.dump();
        ended = ended || e["sound"] == "LevelEnd";
    }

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
    ASSERT_EQ(Windowed("off", {"--bot", "--level", "1", "--max-seconds", "4"}), 0)
        << ReadText(Path("off-err.txt"));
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
