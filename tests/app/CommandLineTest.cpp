/*
 * Checks how CommandLine::Parse turns a list of arguments into options or into an error. Both
 * halves are table-driven: a good case pairs arguments with a function that edits a default
 * CommandLine into the expected one, and a bad case pairs them with words the error must contain.
 * The good test requires an empty error before it compares the options, while the bad test looks
 * at the error alone. A new option needs rows in the tables and an entry in the field list used
 * for the comparison.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace app {
namespace {

// Every field at once, so a good case also fails when a stray field is set.
auto Fields(const CommandLine& o) {
    // The tuple holds references into the argument, so both objects must outlive the comparison. A
    // field left out of this list is not compared, and a stray change to it would go unnoticed.
    return std::tie(o.headless, o.bot, o.botType, o.debugLines, o.help, o.level, o.seed,
                    o.seedGiven, o.maxSeconds, o.store, o.dataDir, o.screenshot, o.report, o.record,
                    o.replay, o.analyticsUrl, o.analyticsDb, o.windowSize, o.fullscreen);
}

std::string Join(const std::vector<std::string>& args) {
    std::string s;
    for (const auto& a : args) {
        // The quotes keep an empty argument visible: {"--level", ""} prints as '--level' ''. They
        // also make the string non-empty after the first argument, so the test for a separator
        // holds even when that argument is empty.
        s += (s.empty() ? "" : " ") + ("'" + a + "'");
    }
    return s;
}

// One accepted command line. The function states only the differences from a default CommandLine,
// so whatever it leaves alone must come out of Parse at its default.
struct GoodCase {
    std::vector<std::string> args;
    std::function<void(CommandLine&)> expect;  // changes from the defaults
};

// GoogleTest finds this overload by the argument's type, so it has to stay in the same namespace
// as the struct. It makes a failing case show its arguments.
void PrintTo(const GoodCase& c, std::ostream* os) {
    *os << Join(c.args);
}

class CommandLineGood : public testing::TestWithParam<GoodCase> {};

TEST_P(CommandLineGood, SetsExactlyTheGivenFields) {
    const auto result = CommandLine::Parse(GetParam().args);
    // Stops here on an error, so that the options of a refused command line are not compared.
    ASSERT_EQ(result.error, "");
    CommandLine expected;
    GetParam().expect(expected);
    // This comparison decides the test but prints only true or false on failure. The three checks
    // after it repeat likely culprits so that their values are shown.
    EXPECT_TRUE(Fields(result.options) == Fields(expected));
    EXPECT_EQ(result.options.level, expected.level);
    EXPECT_EQ(result.options.seed, expected.seed);
    // Compared exactly, without a tolerance: "1e-3" has to parse to the same value as the literal
    // 1e-3.
    EXPECT_EQ(result.options.maxSeconds, expected.maxSeconds);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineGood,
    testing::Values(
        GoodCase{{}, [](CommandLine&) {}},
        GoodCase{{"--headless", "--bot", "--debug-lines"},
                 [](CommandLine& o) { o.headless = o.bot = o.debugLines = true; }},
        // --bot alone is the careful player; a kind of player may follow it.
        GoodCase{{"--bot", "--level", "3"},
                 [](CommandLine& o) {
                     // The word after --bot here is another option, so it is not taken as the kind
                     // of player, and botType keeps its default.
                     o.bot = true;
                     o.level = 3;
                 }},
        GoodCase{{"--bot", "careful"}, [](CommandLine& o) { o.bot = true; }},
        GoodCase{{"--headless", "--bot", "casual", "--seed", "4"},
                 [](CommandLine& o) {
                     o.headless = o.bot = true;
                     o.botType = BotTypes::Casual;
                     o.seed = 4;
                     // Giving a seed sets two fields; a case that uses --seed and forgets this one
                     // fails the comparison.
                     o.seedGiven = true;
                 }},
        GoodCase{{"--help"}, [](CommandLine& o) { o.help = true; }},
        GoodCase{{"-h"}, [](CommandLine& o) { o.help = true; }},
        GoodCase{{"--level", "1"}, [](CommandLine& o) { o.level = 1; }},
        GoodCase{{"--level", "2147483647"}, [](CommandLine& o) { o.level = INT32_MAX; }},
        GoodCase{{"--seed", "0"},
                 [](CommandLine& o) {
                     // Zero is a valid seed, unlike level 0, which the bad cases refuse. It still
                     // counts as given.
                     o.seed = 0;
                     o.seedGiven = true;
                 }},
        GoodCase{{"--seed", "18446744073709551615"},
                 [](CommandLine& o) {
                     // The largest 64-bit value, 18446744073709551615, must survive unrounded. One
                     // more, ending in 616, is among the bad cases.
                     o.seed = UINT64_MAX;
                     o.seedGiven = true;
                 }},
        GoodCase{{"--max-seconds", "2.5"}, [](CommandLine& o) { o.maxSeconds = 2.5; }},
        GoodCase{{"--max-seconds", "1e-3"}, [](CommandLine& o) { o.maxSeconds = 1e-3; }},
        GoodCase{{"--store", ":memory:", "--data", "d", "--report", "r.json"},
                 [](CommandLine& o) {
                     o.store = ":memory:";
                     o.dataDir = "d";
                     o.report = "r.json";
                 }},
        GoodCase{{"--screenshot", "s.png", "--level", "4"},
                 [](CommandLine& o) {
                     // A screenshot goes together with a level, but not with --headless, which is
                     // refused in either order.
                     o.screenshot = "s.png";
                     o.level = 4;
                 }},
        GoodCase{{"--headless", "--record", "r.rec", "--seed", "9", "--level", "2"},
                 [](CommandLine& o) {
                     o.headless = true;
                     o.record = "r.rec";
                     o.seed = 9;
                     o.seedGiven = true;
                     o.level = 2;
                 }},
        GoodCase{{"--headless", "--replay", "r.rec", "--report", "b.json", "--max-seconds", "3"},
                 [](CommandLine& o) {
                     // A replay may be given a report and a time limit. The bad cases refuse
                     // --level, --seed and --bot beside it.
                     o.headless = true;
                     o.replay = "r.rec";
                     o.report = "b.json";
                     o.maxSeconds = 3.0;
                 }},
        GoodCase{{"--analytics-url", "http://127.0.0.1:4318", "--analytics-db", ":memory:"},
                 [](CommandLine& o) {
                     o.analyticsUrl = "http://127.0.0.1:4318";
                     o.analyticsDb = ":memory:";
                 }},
        GoodCase{{"--window", "1080x2340"},
                 [](CommandLine& o) {
                     // Width comes first, then height, separated by a lower-case x; "1080X2340" is
                     // refused.
                     o.windowSize = std::pair{1080, 2340};
                 }},
        GoodCase{{"--window", "100x16384", "--bot"},
                 [](CommandLine& o) {
                     // Both ends of the accepted range at once: 100 and 16384 pass, while 99 and
                     // 16385 are bad cases.
                     o.windowSize = std::pair{100, 16384};
                     o.bot = true;
                 }},
        GoodCase{{"--fullscreen"}, [](CommandLine& o) { o.fullscreen = true; }},
        // A later value wins.
        GoodCase{{"--level", "2", "--level", "5"}, [](CommandLine& o) { o.level = 5; }}));

// One refused command line. For a clash between two options the words include both names, so the
// message has to tell the user which pair does not go together.
struct BadCase {
    std::vector<std::string> args;
    std::vector<std::string> mentions;  // what the error must name
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << Join(c.args);
}

class CommandLineBad : public testing::TestWithParam<BadCase> {};

TEST_P(CommandLineBad, ErrorNamesTheOption) {
    const auto result = CommandLine::Parse(GetParam().args);
    // Without an error there is nothing to search, so the test ends here if Parse accepted the
    // arguments.
    ASSERT_FALSE(result.error.empty());
    // The message must fit on one line, with no line break even at its end.
    EXPECT_EQ(result.error.find('\n'), std::string::npos) << result.error;
    for (const auto& m : GetParam().mentions) {
        // A plain substring search, so the wording around the words is free to change, but their
        // spelling and case are not.
        EXPECT_NE(result.error.find(m), std::string::npos)
            << "error \"" << result.error << "\" does not mention " << m;
    }
}

// The number rows cover text that is only partly a number ("2x", "2s"), values just past a type's
// range (2147483648 for a level), and forms a lenient parser would take, such as "0x10", " 5",
// "nan" and "inf". An option whose value is missing or empty is refused too. The prefix is the
// same as for the good cases; the suite names keep the two sets of tests apart.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineBad,
    testing::Values(
        BadCase{{"--bogus"}, {"--bogus"}}, BadCase{{"--headless", "-x"}, {"-x"}},
        BadCase{{"headless"}, {"headless"}}, BadCase{{"--level", "0"}, {"--level"}},
        BadCase{{"--level", "-3"}, {"--level"}}, BadCase{{"--level", "abc"}, {"--level"}},
        BadCase{{"--level", "2x"}, {"--level"}}, BadCase{{"--level", "1.5"}, {"--level"}},
        BadCase{{"--level", "2147483648"}, {"--level"}}, BadCase{{"--level"}, {"--level"}},
        BadCase{{"--level", ""}, {"--level"}}, BadCase{{"--level", "--headless"}, {"--level"}},
        BadCase{{"--seed", "-1"}, {"--seed"}},
        BadCase{{"--seed", "18446744073709551616"}, {"--seed"}}, BadCase{{"--seed"}, {"--seed"}},
        BadCase{{"--max-seconds", "0"}, {"--max-seconds"}},
        BadCase{{"--max-seconds", "-1"}, {"--max-seconds"}},
        BadCase{{"--max-seconds", "nan"}, {"--max-seconds"}},
        BadCase{{"--max-seconds", "inf"}, {"--max-seconds"}},
        BadCase{{"--max-seconds", "1e400"}, {"--max-seconds"}},
        BadCase{{"--max-seconds", "2s"}, {"--max-seconds"}},
        BadCase{{"--max-seconds", "0x10"}, {"--max-seconds"}},
        BadCase{{"--max-seconds", " 5"}, {"--max-seconds"}},
        BadCase{{"--max-seconds", ""}, {"--max-seconds"}},
        BadCase{{"--max-seconds"}, {"--max-seconds"}}, BadCase{{"--report"}, {"--report"}},
        BadCase{{"--data"}, {"--data"}}, BadCase{{"--store", ""}, {"--store"}},
        BadCase{{"--screenshot", "s.png", "--headless"}, {"--screenshot", "--headless"}},
        BadCase{{"--headless", "--screenshot", "s.png"}, {"--screenshot", "--headless"}},
        BadCase{{"--record", "a", "--replay", "b"}, {"--record", "--replay"}},
        BadCase{{"--replay", "r", "--level", "2"}, {"--replay", "--level"}},
        BadCase{{"--replay", "r", "--seed", "2"}, {"--replay", "--seed"}},
        BadCase{{"--replay", "r", "--bot"}, {"--replay", "--bot"}},
        BadCase{{"--bot", "sloppy"}, {"--bot", "careful", "casual", "sloppy"}},
        BadCase{{"--bot", "Casual", "--headless"}, {"--bot", "Casual"}},
        BadCase{{"--analytics-url"}, {"--analytics-url"}},
        BadCase{{"--analytics-url", "ftp://example.org"}, {"--analytics-url", "http"}},
        BadCase{{"--analytics-url", "collector:4318"}, {"--analytics-url"}},
        BadCase{{"--analytics-db", ""}, {"--analytics-db"}},
        BadCase{{"--window"}, {"--window", "WxH"}}, BadCase{{"--window", "1080"}, {"--window"}},
        BadCase{{"--window", "99x2340"}, {"--window", "100", "16384"}},
        BadCase{{"--window", "1080x16385"}, {"--window", "16384"}},
        BadCase{{"--window", "1080X2340"}, {"--window"}},
        BadCase{{"--window", "-5x2340"}, {"--window"}},
        BadCase{{"--window", "1080x2340x3"}, {"--window"}},
        BadCase{{"--window", "x"}, {"--window"}},
        BadCase{{"--window", "99999999999x2"}, {"--window"}},
        BadCase{{"--headless", "--window", "540x1170"}, {"--window", "--headless"}},
        BadCase{{"--fullscreen", "--headless"}, {"--fullscreen", "--headless"}},
        BadCase{{"--window", "540x1170", "--fullscreen"}, {"--window", "--fullscreen"}}));

}  // namespace
}  // namespace app
