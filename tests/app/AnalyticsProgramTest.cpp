// The program's analytics from the outside: a headless bot run reports its level to a real
// collector on the loopback address, through the option or the environment, and bad
// collector addresses are refused or ignored with one line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "app/GameApp.h"
#include "host/LoopbackCollector.h"
#include "host/analytics/AnalyticsQueue.h"

namespace app {
namespace {

using namespace app::test_support;
using host::test::LoopbackCollector;
using host::test::ReceivedRecord;
using AnalyticsProgramTest = ProgramRunner;

std::string Level(const ReceivedRecord& r) {
    const nlohmann::json* level = r.Attribute("level");
    return level != nullptr ? (*level)["stringValue"].get<std::string>() : "";
}

TEST_F(AnalyticsProgramTest, ABotRunReportsItsLevelStartAndEndToTheCollector) {
    LoopbackCollector collector;
    const std::string queue = Path("analytics.db").string();
    // The logs address itself, with a slash at the end, is one of the usual forms.
    const auto run = Run({"--headless", "--bot", "--level", "1", "--analytics-url",
                          collector.Url() + "/v1/logs/", "--analytics-db", queue, "--report",
                          Path("r.json").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "heapfall: analytics go to " + collector.Url() + "/v1/logs\n");
    const auto report = Report("r.json");
    ASSERT_TRUE(report.value("completed", false));

    std::vector<ReceivedRecord> records = collector.Accepted();
    ASSERT_EQ(records.size(), 2u) << "the run waits for its last send before it quits";
    EXPECT_EQ(records[0].event, "game_started");
    EXPECT_EQ(Level(records[0]), "1");
    EXPECT_EQ(records[1].event, "game_finished");
    EXPECT_EQ(Level(records[1]), "1");
    EXPECT_EQ((*records[1].Attribute("completed"))["boolValue"], true);
    EXPECT_EQ((*records[1].Attribute("score"))["doubleValue"], report.value("score", -1.0));
    EXPECT_EQ(records[0].version, GameVersion());

    // The next run finds the collector through the environment, with a session of its own.
    const auto second = Run({"--headless", "--bot", "--level", "2", "--analytics-db", queue},
                            {"HEAPFALL_ANALYTICS_URL=" + collector.Url()});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.err, "heapfall: analytics go to " + collector.Url() + "/v1/logs\n");
    records = collector.Accepted();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(Level(records[2]), "2");
    EXPECT_NE(records[2].session, records[0].session);
    EXPECT_EQ(records[2].installId, records[0].installId) << "one install per queue file";

    std::string warning;
    EXPECT_EQ(host::AnalyticsQueue::Open(queue, 10, &warning)->Count(), 0u);
}

TEST_F(AnalyticsProgramTest, BadCollectorAddressesAreRefusedOrIgnored) {
    const auto refused = Run({"--headless", "--analytics-url", "ftp://example.org"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(Lines(refused.err), 1u) << refused.err;
    EXPECT_NE(refused.err.find("--analytics-url"), std::string::npos) << refused.err;

    // From the environment the game plays on, keeping its analytics on the machine.
    const auto ignored =
        Run({"--headless", "--max-seconds", "0.1"}, {"HEAPFALL_ANALYTICS_URL=not a url"});
    EXPECT_EQ(ignored.exitCode, 0);
    EXPECT_EQ(Lines(ignored.err), 1u) << ignored.err;
    EXPECT_NE(ignored.err.find("HEAPFALL_ANALYTICS_URL"), std::string::npos) << ignored.err;
}

}  // namespace
}  // namespace app
