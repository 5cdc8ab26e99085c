/*
 * Starts the real executable once or more per test and judges it by its exit status, its stderr
 * and the files it leaves, since the runner sends stdout to /dev/null. The tests expect 0 for a
 * clean run, 2 for an option, input or replay that is refused, and 1 for an output that cannot be
 * written. Each test has a scratch directory of its own, which is also the program's working
 * directory, so bare names and Path() reach the same files. Within a test the runs build on each
 * other: one makes a store or recording that later ones reopen, often after an edit.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "ProgramRunner.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using namespace app::test_support;
using ProgramTest = ProgramRunner;

TEST_F(ProgramTest, HeadlessRunWritesTheReport) {
    const auto run = Run({"--headless", "--max-seconds", "2", "--report", Path("r.json").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto report = Report("r.json");
    ASSERT_TRUE(report.is_object()) << ReadText(Path("r.json"));
    // Only the presence of these keys is checked here; a missing one is named in the failure
    // instead of ending the test.
    for (const char* key : {"level", "endless", "completed", "game_over", "score", "throws",
                            "merges", "lost", "frames", "game_seconds", "wall_seconds"}) {
        EXPECT_TRUE(report.contains(key)) << key;
    }
    // 120 frames in 2 s makes each frame 1/60 s of game time, however long the run really takes.
    EXPECT_EQ(report.value("frames", 0), 120);  // 2 s at the fixed headless frame time
    EXPECT_NEAR(report.value("game_seconds", 0.0), 2.0, 1e-3);
    // The fallback is the value that fails, so a report without the key cannot pass; the zeros
    // above serve the same end.
    EXPECT_FALSE(report.value("game_over", true));
}

TEST_F(ProgramTest, BadOptionExitsTwoWithOneLine) {
    const auto run = Run({"--headless", "--no-such-option"});
    EXPECT_EQ(run.exitCode, 2);
    // Lines counts newline characters, so a message without its final newline counts as 0 and
    // fails just as two lines do.
    EXPECT_EQ(Lines(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find("--no-such-option"), std::string::npos) << run.err;
}

TEST_F(ProgramTest, OneFileForTheStoreAndTheQueueIsRefused) {
    const auto made = Run({"--headless", "--max-seconds", "0.1", "--store", "progress.db"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // The bytes of a good store are kept so that the end of the test can show that no refused run
    // wrote to it.
    const std::string stored = ReadText(Path("progress.db"));
    ASSERT_FALSE(stored.empty());
    // The link's target is relative and resolves against the link's own folder, so it means the
    // store beside it.
    fs::create_symlink("progress.db", Path("link.db"));
    fs::create_hard_link(Path("progress.db"), Path("hard.db"));
    // "here" leads back to the scratch directory itself, so here/progress.db is progress.db, and
    // here/new/one.db is new/one.db.
    fs::create_directory_symlink(".", Path("here"));
    const std::pair<const char*, std::string> cases[] = {
        {"progress.db", "progress.db"},
        {"progress.db", Path("progress.db").string()},
        {"progress.db", "link.db"},
        {"hard.db", "progress.db"},
        {"here/progress.db", "progress.db"},
        {"new/one.db", "here/new/one.db"},  // a file not made yet
    };
    // The pairs reach one file by the same name, an absolute path, a symlink, a hard link and a
    // linked folder. Comparing the names as text would catch only the first pair.
    for (const auto& [store, queue] : cases) {
        SCOPED_TRACE(std::string(store) + " and " + queue);
        const auto run =
            Run({"--headless", "--max-seconds", "0.1", "--store", store, "--analytics-db", queue});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(Lines(run.err), 1u) << run.err;
        EXPECT_NE(run.err.find("are one file"), std::string::npos) << run.err;
    }
    EXPECT_EQ(ReadText(Path("progress.db")), stored);
    // The last pair names a folder that does not exist yet; the refusal has to come before the
    // program creates it.
    EXPECT_FALSE(fs::exists(Path("new")));
    // No file with "damaged" in its name may appear beside the store: a refused run must not treat
    // the good store as a broken one.
    for (const auto& entry : fs::directory_iterator(Path("."))) {
        EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos)
            << entry.path();
    }
}

TEST_F(ProgramTest, BrokenSceneDataExitsTwoNamingFileAndPath) {
    // WriteText also creates the data folder, which holds nothing but this scene. The JSON is well
    // formed; only the type of orthographicSize is wrong, a string in place of a number.
    WriteText(Path("data/scene.json"),
              R"({"objects": [{"name": "Cam", "components": [
                   {"type": "Camera", "orthographicSize": "big"}]}]})");
    const auto run = Run({"--headless", "--max-seconds", "1", "--data", Path("data").string()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(Lines(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find("data/scene.json"), std::string::npos) << run.err;
    // The path counts from 0: the first object, its first component, then the field.
    EXPECT_NE(run.err.find("/objects/0/components/0/orthographicSize"), std::string::npos)
        << run.err;
}

TEST_F(ProgramTest, SceneDataNestedTooDeepExitsTwoWithOneShortLine) {
    // The brackets balance, so the text is valid JSON and its depth alone is the reason to refuse
    // it. A reader that recursed once per bracket could run out of stack and die by a signal,
    // which Run reports as a failure.
    const size_t deep = 100000;
    WriteText(Path("data/scene.json"), R"({"objects": [{"name": "A", "position": )" +
                                           std::string(deep, '[') + std::string(deep, ']') + "}]}");
    const auto run = Run({"--headless", "--max-seconds", "1", "--data", Path("data").string()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(Lines(run.err), 1u) << run.err.substr(0, 300);
    // The input is over 200,000 bytes, so this limit fails a message that quotes it. The failure
    // texts are cut to 300 characters for the same reason.
    EXPECT_LT(run.err.size(), 200u) << run.err.substr(0, 300);
    EXPECT_NE(run.err.find("data/scene.json: line 1, column "), std::string::npos) << run.err;
}

TEST_F(ProgramTest, UnreadableRecordingExitsTwo) {
    WriteText(Path("garbage.rec"), "this is not a recording\n\x01\x02");
    WriteText(Path("empty.rec"), "");
    WriteText(Path("foreign.rec"), "{\"seed\": 1, \"level\": 0}\n");
    // A recording of an older build, which did not name its data.
    WriteText(Path("undated.rec"),
              "{\"heapfall_recording\": 1, \"seed\": 1, \"level\": 0, \"screen\": [1080, 2340]}\n"
              "{\"dt\": 0.016, \"t\": []}\n");
    // missing.rec is deliberately never written. foreign.rec is valid JSON but lacks the
    // heapfall_recording key that undated.rec has, so parsing alone is not enough to accept a
    // file.
    for (const char* name :
         {"missing.rec", "garbage.rec", "empty.rec", "foreign.rec", "undated.rec"}) {
        SCOPED_TRACE(name);
        const auto run = Run({"--headless", "--replay", Path(name).string()});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(Lines(run.err), 1u) << run.err;
    }
}

// What a hostile user may name instead: a FIFO would block the start for ever and a huge file
// would be read whole into memory; both are refused before anything is read.
TEST_F(ProgramTest, ARecordingMustBeARegularFileOfABoundedSize) {
    ASSERT_EQ(mkfifo(Path("pipe.rec").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", Path("zero.rec"));
    WriteText(Path("huge.rec"), "");
    // Resizing sets the length without writing the data, so the test stays quick. 257 MiB is one
    // above the limit quoted in the expected message.
    fs::resize_file(Path("huge.rec"), 257ull * 1024 * 1024);
    const std::vector<std::pair<std::string, std::string>> cases{
        {"pipe.rec", "not a regular file"},
        {"zero.rec", "not a regular file"},
        {"huge.rec", "257 MiB, at most 256 MiB"},
    };
    for (const auto& [name, why] : cases) {
        SCOPED_TRACE(name);
        // A run that would hang is killed, so a hang fails rather than stalls the suite.
        const auto run = Run({"--headless", "--replay", Path(name).string()}, {},
                             {"/usr/bin/timeout", "-s", "KILL", "60"});
        // timeout hands on the program's own status when it ends in time, so 2 still comes from
        // the program; a killed run gives another status.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "heapfall: cannot read the recording " + Path(name).string() + " (" +
                               why + ")\n");
    }
}

TEST_F(ProgramTest, ReplayGivesTheRecordedRun) {
    const auto rec = Run({"--headless", "--max-seconds", "1", "--record", Path("run.rec").string(),
                          "--report", Path("a.json").string()});
    ASSERT_EQ(rec.exitCode, 0) << rec.err;
    // No --max-seconds is given here, so the length of the replay has to come from the recording.
    const auto play = Run(
        {"--headless", "--replay", Path("run.rec").string(), "--report", Path("b.json").string()});
    ASSERT_EQ(play.exitCode, 0) << play.err;
    auto a = Report("a.json");
    auto b = Report("b.json");
    ASSERT_TRUE(a.is_object() && b.is_object());
    EXPECT_EQ(a.value("frames", 0), 60);
    // Real time differs from run to run, so it is taken out of both reports; every other field
    // must match exactly.
    a.erase("wall_seconds");
    b.erase("wall_seconds");
    EXPECT_EQ(a, b);
}

TEST_F(ProgramTest, ReplayOnOtherSceneDataExitsTwoWithOneLine) {
    const fs::path data = Path("data");
    // The test works on a copy because it changes a file below, and the source data must stay as
    // it is.
    fs::copy(HEAPFALL_SOURCE_DATA_DIR, data, fs::copy_options::recursive);
    const auto rec = Run({"--headless", "--max-seconds", "1", "--data", data.string(), "--record",
                          Path("run.rec").string()});
    ASSERT_EQ(rec.exitCode, 0) << rec.err;
    // Replaying on the unchanged copy first shows that the later refusal comes from the edit and
    // not from using --data.
    const auto same = Run({"--headless", "--data", data.string(), "--replay", Path("run.rec")});
    EXPECT_EQ(same.exitCode, 0) << same.err;

    // One value of the catalogue changed: the same taps would play another game.
    std::string levels = ReadText(data / "levels.json");
    const size_t at = levels.find("\"transporterSpeed\"");
    ASSERT_NE(at, std::string::npos);
    // The key has no digits, so the first digit after it belongs to its value. A 1 put in front
    // always changes the number and keeps the JSON valid: 0.5 becomes 10.5, and 2 becomes 12.
    levels.insert(levels.find_first_of("0123456789", at), "1");
    WriteText(data / "levels.json", levels);
    const auto other = Run({"--headless", "--data", data.string(), "--replay", Path("run.rec")});
    EXPECT_EQ(other.exitCode, 2);
    EXPECT_EQ(Lines(other.err), 1u) << other.err;
    EXPECT_NE(other.err.find("was recorded with other scene data"), std::string::npos) << other.err;
}

// A recording's header line, edited: `edit` changes the parsed header.
void EditHeader(const fs::path& file, const std::function<void(nlohmann::json&)>& edit) {
    std::string text = ReadText(file);
    // The newline stays with the rest of the text, so everything after the header is written back
    // byte for byte. The file must have a newline, or the substr below throws.
    const size_t end = text.find('\n');
    nlohmann::json header = nlohmann::json::parse(text.substr(0, end));
    edit(header);
    WriteText(file, header.dump() + text.substr(end));
}

TEST_F(ProgramTest, ReplayThatEndsOtherwiseThanItsRunExitsTwoWithOneLine) {
    const auto rec = Run({"--headless", "--bot", "--level", "1", "--seed", "1", "--max-seconds",
                          "40", "--record", Path("run.rec").string()});
    ASSERT_EQ(rec.exitCode, 0) << rec.err;
    const std::string text = ReadText(Path("run.rec"));
    // The search is for compact JSON without spaces, the form in which the recording holds its
    // closing line.
    EXPECT_NE(text.rfind("{\"end\":{"), std::string::npos) << "the run's outcome is kept";
    EXPECT_EQ(Run({"--headless", "--replay", Path("run.rec")}).exitCode, 0);

    // The same taps on another seed's pieces.
    EditHeader(Path("run.rec"), [](nlohmann::json& h) { h["seed"] = 2; });
    // The seed stays 2 for the last check too, so the 0 expected there is due to the cut at 5 s
    // and not to matching pieces.
    const auto other = Run({"--headless", "--replay", Path("run.rec")});
    EXPECT_EQ(other.exitCode, 2);
    EXPECT_EQ(Lines(other.err), 1u) << other.err;
    EXPECT_NE(other.err.find("it played another game"), std::string::npos) << other.err;

    // Cut short by --max-seconds, a replay ends before its run did: nothing to compare.
    EXPECT_EQ(Run({"--headless", "--replay", Path("run.rec"), "--max-seconds", "5"}).exitCode, 0);
}

TEST_F(ProgramTest, ReplayOnAnotherKindOfBuildExitsTwoWithOneLine) {
    const auto rec =
        Run({"--headless", "--max-seconds", "1", "--record", Path("run.rec").string()});
    ASSERT_EQ(rec.exitCode, 0) << rec.err;
    // Only the start of the name is fixed; what follows "native-" is left open, here and in the
    // message below.
    EXPECT_NE(ReadText(Path("run.rec")).find("\"build\":\"native-"), std::string::npos);

    // Nothing but the build name changes, so the data and the taps still match and cannot be the
    // reason for the refusal.
    EditHeader(Path("run.rec"), [](nlohmann::json& h) { h["build"] = "wasm32"; });
    const auto other = Run({"--headless", "--replay", Path("run.rec")});
    EXPECT_EQ(other.exitCode, 2);
    EXPECT_EQ(Lines(other.err), 1u) << other.err;
    EXPECT_NE(other.err.find("was recorded on another kind of build (wasm32, here native-"),
              std::string::npos)
        << other.err;

    // Recordings from before builds were named were all made natively: they play as before.
    EditHeader(Path("run.rec"), [](nlohmann::json& h) { h.erase("build"); });
    const auto old = Run({"--headless", "--replay", Path("run.rec")});
    EXPECT_EQ(old.exitCode, 0) << old.err;
}

TEST_F(ProgramTest, RecordingThatCannotBeWrittenExitsOneWithOneLine) {
    // Opening /dev/full succeeds, but writes to it fail with "No space left on device", so the
    // error can only be found while writing.
    const auto run = Run({"--headless", "--max-seconds", "1", "--record", "/dev/full"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Lines(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find("cannot write the recording /dev/full (No space left on device)"),
              std::string::npos)
        << run.err;
}

// A full disk takes the bytes and fails only when they are flushed: found then, not passed
// over as a clean run with an empty file.
TEST_F(ProgramTest, OutputToAFullDiskExitsOneWithOneLine) {
    // The bot plays so that there are sounds to log; an empty log would have nothing to write and
    // so nothing to fail.
    for (const char* option : {"--report", "--sound-log"}) {
        SCOPED_TRACE(option);
        const auto run = Run(
            {"--headless", "--bot", "--level", "1", "--max-seconds", "10", option, "/dev/full"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(Lines(run.err), 1u) << run.err;
        // The option is turned into a std::string before the comparison, as two char pointers
        // would be compared by address and not by text.
        EXPECT_NE(run.err.find(std::string("cannot write the ") +
                               (option == std::string("--report") ? "report" : "sound log") +
                               " /dev/full (No space left on device)"),
                  std::string::npos)
            << run.err;
    }
}

TEST_F(ProgramTest, UnwritableReportExitsOneBeforeTheRun) {
    // The recording's path is good and only the report's folder is missing, so run.rec would
    // appear if the program got as far as recording.
    const auto run = Run({"--headless", "--max-seconds", "5", "--record", Path("run.rec").string(),
                          "--report", Path("no-such-folder/r.json").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Lines(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find("cannot write the report " + Path("no-such-folder/r.json").string()),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(Path("run.rec"))) << "the run went ahead";
}

}  // namespace
}  // namespace app
