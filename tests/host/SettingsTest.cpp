// The settings file: kept across opens, written whole, and read as the defaults when damaged.
#include "host/store/Settings.h"

#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "host/SqliteTesting.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// Exercises the settings store against real files in temporary folders. Most tests open a Settings
// on a path, read or change values, then look at the result through a second open or through the
// raw bytes that Read returns, so what is in memory is told apart from what is on disk. Changes go
// through SetBool or SetInt, and Flush comes before a check of the file while the object that made
// the change still lives. The last two tests touch state shared by the whole process, the
// environment and the current Settings, and put it back before they end.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Settings, AChangeIsKeptInTheFileForTheNextStart) {
    host::TempDir dir;
    const fs::path file = dir.path() / "config" / "heapfall" / "settings.json";
    // Starts non-empty so that the check below proves a successful open clears the warning instead
    // of leaving it alone.
    std::string warning = "stale";
    {
        Settings settings = Settings::OpenFile(file, &warning);
        EXPECT_EQ(warning, "");
        EXPECT_TRUE(settings.GetBool("soundOn", true)) << "no file yet: the default";
        EXPECT_FALSE(fs::exists(file)) << "nothing is written before a change";
        // No Flush follows: the change must have reached the file by the time the scope destroys
        // the object.
        settings.SetBool("soundOn", false);
    }
    ASSERT_TRUE(fs::exists(file)) << "the folder is made on the first change";
    Settings again = Settings::OpenFile(file, &warning);
    EXPECT_FALSE(again.GetBool("soundOn", true));
    EXPECT_EQ(warning, "");

    // Keys it does not know (a later version's, or the player's own) survive a change.
    std::ofstream(file, std::ios::trunc) << R"({"soundOn": false, "later": [1, 2]})";
    Settings third = Settings::OpenFile(file, &warning);
    third.SetBool("soundOn", true);
    // The object is still alive when the file is read, so its destruction cannot be relied on to
    // write the change.
    third.Flush();
    const auto written = nlohmann::json::parse(Read(file));
    // Compares parsed values, so key order and indentation are free to differ.
    EXPECT_EQ(written, nlohmann::json::parse(R"({"soundOn": true, "later": [1, 2]})"));
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        EXPECT_EQ(entry.path(), file) << "no temporary file is left behind";
    }
}

TEST(Settings, NumbersPerItemAreKeptInTheirGroupAndOddValuesReadAsTheFallback) {
    host::TempDir dir;
    const fs::path file = dir.path() / "settings.json";
    std::string warning;
    {
        Settings settings = Settings::OpenFile(file, &warning);
        // With no file and no group yet, the lookup falls through to the fallback; -1 cannot be
        // confused with the values stored next.
        EXPECT_EQ(settings.GetInt("bestStars", "3", -1), -1);
        settings.SetInt("bestStars", "3", 2);
        settings.SetInt("bestStars", "7", 1);
        settings.SetBool("soundOn", false);
    }
    EXPECT_EQ(nlohmann::json::parse(Read(file)),
              nlohmann::json::parse(R"({"bestStars": {"3": 2, "7": 1}, "soundOn": false})"));
    Settings again = Settings::OpenFile(file, &warning);
    EXPECT_EQ(again.GetInt("bestStars", "3", 0), 2);
    EXPECT_EQ(again.GetInt("bestStars", "7", 0), 1);

    // Edited by hand: what is not a whole int32 reads as the fallback; a group of another kind
    // gives way to the next change.
    std::ofstream(file, std::ios::trunc)
        << R"({"bestStars": {"1": 2.5, "2": "3", "3": 4294967296, "4": 18446744073709551615,
              "5": -2, "6": true}, "other": 5})";
    Settings edited = Settings::OpenFile(file, &warning);
    // 9 is what no careless conversion gives: 2.5 would cut to 2, "3" would parse to 3, 4294967296
    // (2 to the 32nd) would wrap to 0, 18446744073709551615 would wrap to -1, and true would
    // become 1.
    for (const char* key : {"1", "2", "3", "4", "6"}) {
        EXPECT_EQ(edited.GetInt("bestStars", key, 9), 9) << key;
    }
    // A negative whole number within int32 is a proper value, so the sign alone does not bring the
    // fallback.
    EXPECT_EQ(edited.GetInt("bestStars", "5", 9), -2);
    EXPECT_EQ(edited.GetInt("other", "1", 9), 9);
    // The file has the plain number 5 under this name; the change replaces it with a group, after
    // which the item reads back.
    edited.SetInt("other", "1", 3);
    EXPECT_EQ(edited.GetInt("other", "1", 9), 3);
}

TEST(Settings, ADamagedFileReadsAsTheDefaultsWithOneWarningAndIsMendedByAChange) {
    struct Case {
        std::string what;
        std::function<void(const fs::path&)> make;
        std::string why;
    };
    // The returned writer holds its own copy of the text, because the argument is gone by the time
    // the case runs.
    auto bytes = [](std::string text) {
        return [text](const fs::path& file) {
            std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        };
    };
    // Valid JSON, small, but as deep as a file this size can be: written out indented at each
    // change, it would run to gigabytes.
    const std::string deep = std::string(30000, '[') + std::string(30000, ']');
    // The size and depth cases are valid JSON, so only the limits can refuse them. 70000 spaces
    // and two braces make 70002 bytes, which is 68 whole KiB; the 60000 brackets stay under 65536
    // bytes, so depth is what trips. Reading a FIFO with no writer could block and /dev/zero has
    // no end, so these have to be refused by kind, not by content.
    const std::vector<Case> cases{
        {"cut short", bytes("{\"soundOn\": fal"), "not a JSON object"},
        {"not an object", bytes("[false]"), "not a JSON object"},
        {"not text", bytes("\xff\xfe garbage"), "not a JSON object"},
        {"empty", bytes(""), "not a JSON object"},
        {"far too big to be ours", bytes(std::string(70000, ' ') + "{}"), "68 KiB, at most 64 KiB"},
        {"far too deep to be ours", bytes("{\"soundOn\": false, \"x\": " + deep + "}"),
         "nested deeper than 16 levels"},
        {"a FIFO", [](const fs::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0644), 0); },
         "not a regular file"},
        {"a link to /dev/zero", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); },
         "not a regular file"},
        {"a folder", [](const fs::path& file) { fs::create_directory(file); },
         "not a regular file"},
    };
    host::TempDir dir;
    const fs::path file = dir.path() / "settings.json";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's leftover, of whatever kind; writing without this could go
        // through the link or block on the FIFO. A link is removed itself, not its target.
        fs::remove_all(file);
        c.make(file);
        std::string warning;
        Settings settings = Settings::OpenFile(file, &warning);
        // Some of the damaged texts hold false for this key, so reading true shows that nothing is
        // salvaged from them.
        EXPECT_TRUE(settings.GetBool("soundOn", true));
        EXPECT_EQ(warning, "heapfall: the settings file " + file.string() + " is damaged (" +
                               c.why + "); the defaults are used until a setting changes");
        if (c.what == "a folder") {
            continue;  // a folder is not replaced by a file
        }
        // False differs from the default, so reading it back below can only come from the saved
        // file.
        settings.SetBool("soundOn", false);
        settings.Flush();
        EXPECT_FALSE(Settings::OpenFile(file, &warning).GetBool("soundOn", true));
        EXPECT_EQ(warning, "");
        // The mended file holds just the change: the 60000 and 70002 byte cases must shrink, not
        // carry their old contents along.
        EXPECT_LT(fs::file_size(file), 100u);
    }

    // A value of the wrong type is that one setting's default, with no warning.
    fs::remove_all(file);
    std::ofstream(file, std::ios::trunc) << R"({"soundOn": "no"})";
    std::string warning;
    EXPECT_TRUE(Settings::OpenFile(file, &warning).GetBool("soundOn", true));
    EXPECT_EQ(warning, "");
}

TEST(Settings, AFolderThatCannotBeWrittenKeepsTheChangeForThisRun) {
    // A file where the folder should be: blocked for root too, unlike permissions.
    host::TempDir dir;
    std::ofstream(dir.path() / "blocked") << "a file where the folder should be";
    std::string warning;
    Settings settings = Settings::OpenFile(dir.path() / "blocked" / "settings.json", &warning);
    // Capturing starts after the open, so only what the failed saves print is compared.
    testing::internal::CaptureStderr();
    settings.SetBool("soundOn", false);
    settings.Flush();
    // A second change and flush gives the save another chance to fail, which must not print the
    // line again.
    settings.SetBool("soundOn", false);
    settings.Flush();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(settings.GetBool("soundOn", true));
    EXPECT_EQ(err, "heapfall: cannot save the settings to " +
                       (dir.path() / "blocked" / "settings.json").string() +
                       " (Not a directory); they last until the game ends\n")
        << "one line, however often it fails";
}

// An unreadable file is not damaged: the warning says why it cannot be read. Root reads any
// file, so the check runs in a child that gives up root for nobody.
TEST(Settings, AnUnreadableFileSaysWhyItCannotBeRead) {
    host::TempDir dir;
    const fs::path file = dir.path() / "settings.json";
    std::ofstream(file) << R"({"soundOn": false})";
    // Takes the read right from the owner too, so the test also holds when it is not run as root.
    fs::permissions(file, fs::perms::none);
    // Others need the execute right to pass through the folder once the child is another user;
    // without it the refusal would come from the folder and not from the file's own mode.
    fs::permissions(dir.path(),
                    fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    const std::string expected = "heapfall: the settings file " + file.string() +
                                 " cannot be read (Permission denied); the defaults are used "
                                 "until a setting changes";
    // The groups are dropped before the user, since a process that is no longer root may not
    // change them. The child leaves through _Exit, which runs no destructors, so the folder stays
    // for the parent. The closing "|1" shows the default true was used although the file says
    // false.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 &&
                (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                 setresuid(65534, 65534, 65534) != 0)) {
                // Exit status 3 fails the expected 0, so a child that is still root cannot pass
                // for a real check.
                std::fprintf(stderr, "cannot give up root\n");
                std::_Exit(3);
            }
            std::string warning;
            const bool soundOn = Settings::OpenFile(file, &warning).GetBool("soundOn", true);
            std::fprintf(stderr, "%s|%d\n", warning.c_str(), soundOn ? 1 : 0);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), testing::HasSubstr(expected + "|1"));
}

// An empty optional means the variable is not set at all, which is different from being set to an
// empty string.
struct PathCase {
    std::optional<std::string> xdg, home;
    std::string expected;
};

TEST(Settings, TheFileLivesInTheUsersConfigurationFolder) {
    // An absolute XDG_CONFIG_HOME wins over HOME; a relative one is ignored, and with neither
    // variable the path is relative to the working directory.
    const PathCase cases[] = {
        {"/cfg", "/home/p", "/cfg/heapfall/settings.json"},
        {"relative/cfg", "/home/p", "/home/p/.config/heapfall/settings.json"},
        {std::nullopt, "/home/p", "/home/p/.config/heapfall/settings.json"},
        {std::nullopt, std::nullopt, "heapfall/settings.json"},
    };
    // Copies the value, because the pointer from getenv may not outlive a later setenv or
    // unsetenv.
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto set = [](const char* name, const std::optional<std::string>& v) {
        if (v) {
            setenv(name, v->c_str(), 1);
        } else {
            unsetenv(name);
        }
    };
    const auto xdg = saved("XDG_CONFIG_HOME"), home = saved("HOME");
    for (const PathCase& c : cases) {
        set("XDG_CONFIG_HOME", c.xdg);
        set("HOME", c.home);
        // EXPECT and not ASSERT: a mismatch must not leave the test before the variables are
        // restored.
        EXPECT_EQ(DefaultSettingsPath(), fs::path(c.expected));
    }
    set("XDG_CONFIG_HOME", xdg);
    set("HOME", home);
}

TEST(Settings, CurrentIsInMemoryUntilSet) {
    // Relies on nothing earlier in the process having left another Settings current.
    Settings& fallback = Settings::Current();
    EXPECT_FALSE(fallback.Path().has_value());
    Settings mine;
    Settings::SetCurrent(&mine);
    EXPECT_EQ(&Settings::Current(), &mine);
    // Current hands out the very object it was given, so it must be unset before the local one is
    // destroyed.
    Settings::SetCurrent(nullptr);
    // The same fallback object comes back, not a fresh one, so references to it stay good across
    // the switch.
    EXPECT_EQ(&Settings::Current(), &fallback);
}

}  // namespace
}  // namespace host
