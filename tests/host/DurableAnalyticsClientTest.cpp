// The durable analytics client against real HTTP collectors on the loopback address: the OTLP
// JSON it sends, batching, deletion on acceptance, retries, the 4xx rule, hostile and dead
// endpoints, a long outage and the bounded wait at quit.
#include "host/analytics/DurableAnalyticsClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "analytics/PelloAnalyticsController.h"
#include "host/LoopbackCollector.h"
#include "host/SqliteTesting.h"
#include "host/analytics/AnalyticsClient.h"
#include "host/analytics/AnalyticsQueue.h"
#include "host/analytics/CurlLogSender.h"
#include "host/scene/Component.h"
#include "host/scene/Scene.h"
#include "host/testing/HeadlessContext.h"
#include "rules/EventController.h"
#include "rules/GameData.h"

namespace host {
namespace {

using namespace std::chrono_literals;
using test::ClosedPort;
using test::LoopbackCollector;
using test::RawLoopbackServer;
using test::ReceivedRecord;
using Stats = DurableAnalyticsClient::Stats;

// Upper limit handed to the client waits, not a pause: it sits far above the 20 ms longest retry
// and the 5 s send timeout set below, so a slow machine does not fail a test that would have
// passed.
constexpr auto kPatience = 30s;  // only a broken client ever waits this long

// Each test has its own directory and queue file. The file outlives any one client, so a test can
// fill it with one client, close that, and open another on the same path to send what was kept.
class DurableAnalyticsClientTest : public testing::Test {
protected:
    // Quick retries, so a test never waits on a real backoff.
    DurableAnalyticsClient::Options Options(const std::string& url = "") const {
        // With an empty `url` the endpoint stays as the default options have it, and Fill relies
        // on that to queue records without posting them.
        DurableAnalyticsClient::Options options;
        options.queuePath = queuePath.string();
        options.gameVersion = "9.8.7";
        if (!url.empty()) {
            std::string why;
            // value_or turns a refused URL into an empty string, so the check below fails with the
            // reason in `why` instead of value() throwing.
            options.endpoint = CurlLogSender::LogsUrl(url, &why).value_or("");
            EXPECT_NE(options.endpoint, "") << why;
        }
        options.firstRetry = 1ms;
        options.maxRetry = 20ms;
        options.connectTimeout = 2s;
        options.sendTimeout = 5s;
        return options;
    }

    // A warning fails the test even when a client comes back, so a queue that opened with a
    // complaint does not pass unnoticed.
    std::unique_ptr<DurableAnalyticsClient> Open(const DurableAnalyticsClient::Options& options) {
        std::string warning;
        auto client = DurableAnalyticsClient::Open(options, &warning);
        EXPECT_NE(client, nullptr);
        EXPECT_EQ(warning, "");
        return client;
    }

    // Queues `count` reports with no collector configured: level n starts at 2n, ends at 2n+1.
    void Fill(size_t count, const std::function<std::string(size_t)>& level = nullptr) {
        // The client is local to Fill and closes on return. A test that opens its own client
        // afterwards therefore finds the records in the file and no other client sending them.
        auto client = Open(Options());
        for (size_t i = 0; i < count; ++i) {
            // `level` receives the record's index, not the level number. Without it, i = 4 starts
            // level "2" and i = 5 finishes level "2" with score 500.
            const std::string name = level ? level(i) : std::to_string(i / 2);
            if (i % 2 == 0) {
                client->GameStarted(name);
            } else {
                client->GameFinished(name, true, static_cast<float>(i) * 100.0f);
            }
        }
        // `queued` counts what this client wrote, not the length of the queue, so the equality
        // holds whatever the file held before. ASSERT_TRUE returns from the function it stands in,
        // which is why Fill returns void.
        ASSERT_TRUE(client->WaitFor([&](const Stats& s) { return s.queued == count; }, kPatience));
        EXPECT_EQ(client->GetStats().posts, 0u) << "nothing leaves without a collector";
    }

    // Counts through a second AnalyticsQueue on the same file, so it checks what is stored and not
    // what a client says about itself. Most callers close their client first; the outage test
    // calls it while the client is still open.
    size_t Queued() {
        std::string warning;
        return AnalyticsQueue::Open(queuePath.string(), 10000, &warning)->Count();
    }

    // `delivered` adds up over the life of one client, so a later call passes the running total:
    // 3, then 4 after one more report. The test on `waiting` also demands that nothing is left to
    // send.
    static bool Delivered(DurableAnalyticsClient& client, uint64_t count) {
        return client.WaitFor(
            [&](const Stats& s) { return s.delivered >= count && s.waiting == 0; }, kPatience);
    }

    // What the queue kept reaches a collector that takes everything, each record with its id.
    void ExpectKeptAndDeliveredLater(size_t count) {
        // Any earlier client must be closed before this runs, because a second client on the same
        // queue leaves the sending to the first.
        EXPECT_EQ(Queued(), count);
        LoopbackCollector collector;
        auto client = Open(Options(collector.Url()));
        ASSERT_TRUE(Delivered(*client, count));
        EXPECT_EQ(Ids(collector.Accepted()).size(), count);
    }

    // Being a set, it folds a record received twice into one id. Tests that care about duplicates
    // therefore compare the number of records as well as the number of ids.
    static std::set<std::string> Ids(const std::vector<ReceivedRecord>& records) {
        std::set<std::string> ids;
        for (const ReceivedRecord& r : records) {
            ids.insert(r.id);
        }
        return ids;
    }

    // Must stay above queuePath: members are initialized in the order they are declared, and
    // queuePath is built from dir.path().
    TempDir dir;
    std::filesystem::path queuePath = dir.path() / "analytics.db";
};

TEST_F(DurableAnalyticsClientTest, SendsOtlpLogRecordsInBatchesAndDeletesWhatWasAccepted) {
    // The two clock readings enclose the reports alone. The sending starts after the second one,
    // so a record stamped when it was sent, not when it was made, would fall outside the range
    // checked below.
    const int64_t before = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    Fill(250);
    const int64_t after = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    ASSERT_EQ(Queued(), 250u);

    LoopbackCollector collector;
    auto options = Options(collector.Url());
    // 250 records in batches of 100 make posts of 100, 100 and 50.
    options.batchSize = 100;
    auto client = Open(options);
    ASSERT_TRUE(Delivered(*client, 250));
    const std::string installId = client->InstallId();
    client.reset();
    EXPECT_EQ(Queued(), 0u);

    const auto posts = collector.Posts();
    ASSERT_EQ(posts.size(), 3u);
    for (size_t i = 0; i < posts.size(); ++i) {
        EXPECT_EQ(posts[i].path, "/v1/logs");
        EXPECT_EQ(posts[i].contentType, "application/json");
        EXPECT_EQ(posts[i].records.size(), i < 2 ? 100u : 50u);
        const auto& resource = posts[i].body["resourceLogs"][0]["resource"]["attributes"];
        EXPECT_EQ(test::StringAttribute(resource, "service.name"), "heapfall");
    }
    const std::vector<ReceivedRecord> records = collector.Accepted();
    ASSERT_EQ(records.size(), 250u);
    EXPECT_EQ(Ids(records).size(), 250u) << "every record has an id of its own";
    // Records are expected in the order they were reported, so the index alone tells which event
    // and level each must carry.
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        const ReceivedRecord& r = records[i];
        EXPECT_EQ(r.id.size(), 36u);
        EXPECT_EQ(r.version, "9.8.7");
        // Fill's client made the records and another client sent them, so this also checks that
        // the install id stays the same from one client to the next on the same queue.
        EXPECT_EQ(r.installId, installId);
        EXPECT_EQ(r.session, records[0].session) << "one run, one session";
        EXPECT_EQ(r.session.size(), 36u);
        // OTLP's JSON form writes 64-bit integers as strings, hence the stoll here and the quoted
        // "0" for the intValue below.
        const int64_t time = std::stoll(r.record["timeUnixNano"].get<std::string>());
        EXPECT_GE(time, before);
        EXPECT_LE(time, after);
        EXPECT_EQ(r.record["severityText"], "INFO");
        EXPECT_EQ(r.record["body"]["stringValue"], r.event);
        ASSERT_NE(r.Attribute("heapfall.dropped_records"), nullptr);
        EXPECT_EQ((*r.Attribute("heapfall.dropped_records"))["intValue"], "0");

        // The report's arguments close the list, in order, each with its own type.
        const std::string level = std::to_string(i / 2);
        // Indexed from the end, so attributes placed ahead of the report's own do not matter.
        // Record 5 must end with level "2", completed true and score 500.
        const auto& a = r.attributes;
        if (i % 2 == 0) {
            EXPECT_EQ(r.event, "game_started");
            ASSERT_GE(a.size(), 1u);
            EXPECT_EQ(a.back().first, "level");
            EXPECT_EQ(a.back().second["stringValue"], level);
        } else {
            EXPECT_EQ(r.event, "game_finished");
            ASSERT_GE(a.size(), 3u);
            const size_t n = a.size();
            EXPECT_EQ(a[n - 3].first, "level");
            EXPECT_EQ(a[n - 3].second["stringValue"], level);
            EXPECT_EQ(a[n - 2].first, "completed");
            EXPECT_EQ(a[n - 2].second["boolValue"], true);
            EXPECT_EQ(a[n - 1].first, "score");
            EXPECT_EQ(a[n - 1].second["doubleValue"], static_cast<double>(i) * 100.0);
        }
    }
}

TEST_F(DurableAnalyticsClientTest, RetriesUnansweredAndBrokenPostsUntilOneIsAccepted) {
    Fill(3);
    LoopbackCollector collector;
    // `index` numbers the posts from 0. The first three fail in different ways and the fourth gets
    // the collector's plain acceptance, which gives the four posts and three failures expected
    // below.
    collector.SetAnswer([](size_t index, const auto&, httplib::Response& res) {
        if (index == 0) {
            res.status = 503;
        } else if (index == 1) {
            // A 4xx that asks for patience: it must be retried like the 503, not treated as a
            // verdict on the records.
            res.status = 429;
        } else if (index == 2) {
            // A 200 whose body breaks off: the connection drops mid-answer.
            res.body.clear();  // a body would be sent in place of the provider
            // The answer announces 1000 bytes, writes 9 and returns false, which makes httplib
            // drop the connection. The client has seen status 200 by then but must not delete the
            // batch on that alone.
            res.set_content_provider(
                1000, "application/json",
                [](size_t, size_t, httplib::DataSink& sink) {
                    sink.write("{\"partial", 9);
                    return false;
                },
                nullptr);
        }
    });
    auto client = Open(Options(collector.Url()));
    ASSERT_TRUE(Delivered(*client, 3));
    const Stats stats = client->GetStats();
    client.reset();

    const auto posts = collector.Posts();
    ASSERT_EQ(posts.size(), 4u);
    for (const auto& post : posts) {
        EXPECT_EQ(Ids(post.records), Ids(posts[0].records)) << "the same batch each time";
    }
    EXPECT_EQ(stats.failures, 3u);
    EXPECT_EQ(stats.delivered, 3u);
    EXPECT_EQ(Queued(), 0u);
}

TEST_F(DurableAnalyticsClientTest, ARecordRefusedAloneIsGivenUpAndTheOthersArrive) {
    // The collector refuses any batch holding level "bad" as malformed.
    Fill(11, [](size_t i) { return i == 3 ? std::string("bad") : std::to_string(i); });
    LoopbackCollector collector;
    // A batch is refused whole if "bad" is in it, so the other ten can get through only in posts
    // that leave it out. The client has to narrow the batch down until the bad record stands
    // alone.
    collector.SetAnswer([](size_t, const LoopbackCollector::Post& post, httplib::Response& res) {
        for (const ReceivedRecord& r : post.records) {
            const nlohmann::json* level = r.Attribute("level");
            if (level != nullptr && (*level)["stringValue"] == "bad") {
                res.status = 400;
            }
        }
    });
    auto client = Open(Options(collector.Url()));
    // Delivered(11) would never hold here, since one record is given up. An empty backlog covers
    // both ways a record can leave the queue.
    ASSERT_TRUE(client->WaitFor([](const Stats& s) { return s.waiting == 0; }, kPatience));
    const Stats stats = client->GetStats();
    client.reset();

    const std::vector<ReceivedRecord> accepted = collector.Accepted();
    std::set<std::string> levels;
    for (const ReceivedRecord& r : accepted) {
        levels.insert((*r.Attribute("level"))["stringValue"].get<std::string>());
    }
    // Fill's own naming gives each record its index as level, so the one gap, "3", is the record
    // renamed "bad".
    EXPECT_EQ(levels, (std::set<std::string>{"0", "1", "2", "4", "5", "6", "7", "8", "9", "10"}));
    EXPECT_EQ(Ids(accepted).size(), 10u);
    EXPECT_EQ(stats.givenUp, 1u);
    EXPECT_EQ(stats.delivered, 10u);
    EXPECT_EQ(Queued(), 0u);
}

TEST_F(DurableAnalyticsClientTest, RecordsRefusedInPartAreNamedInOneLineASession) {
    Fill(10);
    LoopbackCollector collector;
    collector.SetAnswer([](size_t, const auto&, httplib::Response& res) {
        res.set_content(R"({"partialSuccess":{"rejectedLogRecords":"1"}})", "application/json");
    });
    auto options = Options(collector.Url());
    // Ten records make five posts, and each answer rejects one record, so the single line must
    // report 5.
    options.batchSize = 2;
    auto client = Open(options);
    testing::internal::CaptureStderr();
    // Records named in a partial success still count as delivered: the total reaches 10 although
    // five of them were rejected.
    ASSERT_TRUE(Delivered(*client, 10));
    client.reset();
    // Read after the client is gone, so a line written while closing is included. The exact
    // comparison below also rules out a line per post.
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(collector.Posts().size(), 5u);
    EXPECT_EQ(err,
              "heapfall: the analytics collector refused 5 records this session as malformed; "
              "given up\n");
}

TEST_F(DurableAnalyticsClientTest, ACollectorThatRefusesEverythingLosesNothing) {
    Fill(20);
    LoopbackCollector collector;
    {
        // A wrong path: every post is refused with 404.
        auto client = Open(Options(collector.Url() + "/no/such/path"));
        // Two failures show that the client tried again after a 404 and did not settle the batch
        // on the first refusal.
        ASSERT_TRUE(client->WaitFor([](const Stats& s) { return s.failures >= 2; }, kPatience));
        EXPECT_EQ(client->GetStats().givenUp, 0u);
        EXPECT_EQ(client->GetStats().delivered, 0u);
    }
    // The block above has closed the first client, so the one opened in here is free to send.
    ExpectKeptAndDeliveredLater(20);
}

TEST_F(DurableAnalyticsClientTest, DeadOrHostileEndpointsKeepEveryRecordForLater) {
    struct Case {
        const char* name;
        std::function<std::string()> url;  // starts whatever serves it
    };
    // Holds the server of the current case. The cases are functions, so a server starts when its
    // turn comes and not when the table is built.
    std::unique_ptr<RawLoopbackServer> raw;
    std::unique_ptr<LoopbackCollector> slow;
    const Case cases[] = {
        {"nothing listens", [] { return std::string("http://127.0.0.1:1"); }},
        {"closes at once",
         [&] {
             raw = std::make_unique<RawLoopbackServer>(RawLoopbackServer::Mode::kClose);
             return raw->Url();
         }},
        {"answers garbage",
         [&] {
             raw = std::make_unique<RawLoopbackServer>(RawLoopbackServer::Mode::kGarbage);
             return raw->Url();
         }},
        {"a 2xx status line, then the answer breaks off in its headers",
         [&] {
             raw = std::make_unique<RawLoopbackServer>(RawLoopbackServer::Mode::kCutHeaders);
             return raw->Url();
         }},
        {"never answers",
         [&] {
             raw = std::make_unique<RawLoopbackServer>(RawLoopbackServer::Mode::kSilent);
             return raw->Url();
         }},
    };
    Fill(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto options = Options(c.url());
        // The silent server ends a send by timeout alone, and two failures are awaited, so the
        // usual 5 s would make that case take about ten seconds.
        options.sendTimeout = 200ms;
        auto client = Open(options);
        // Reports made meanwhile go to the queue whatever the sending is stuck on.
        client->GameStarted("meanwhile");
        // `queued == 1` is this client's own report; the four from Fill and those left by earlier
        // cases are not in it.
        ASSERT_TRUE(client->WaitFor([](const Stats& s) { return s.failures >= 2 && s.queued == 1; },
                                    kPatience));
        EXPECT_EQ(client->GetStats().delivered, 0u);
        client.reset();
        raw.reset();
    }
    // Each of the five cases leaves its "meanwhile" record behind, so 4 + 5 = 9 must arrive.
    ExpectKeptAndDeliveredLater(4 + std::size(cases));
}

TEST_F(DurableAnalyticsClientTest, OddAcceptingAnswersStillDeleteTheBatch) {
    struct Case {
        const char* name;
        LoopbackCollector::Answer answer;
    };
    const Case cases[] = {
        {"a 20 MB body",
         [](size_t, const auto&, httplib::Response& res) {
             // 20 MB of opening brackets is both large and, to a parser, millions of nested
             // arrays. The batch must be settled in one post all the same.
             res.set_content(std::string(20 << 20, '['), "application/json");
         }},
        {"not JSON", [](size_t, const auto&,
                        httplib::Response& res) { res.set_content("\x01\x02{{{", "text/plain"); }},
        {"a partial success",
         [](size_t, const auto&, httplib::Response& res) {
             res.status = 202;
             res.set_content(R"({"partialSuccess":{"rejectedLogRecords":"1"}})",
                             "application/json");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filling again for each case works because the case before it ended with an empty queue.
        Fill(2);
        LoopbackCollector collector;
        collector.SetAnswer(c.answer);
        auto client = Open(Options(collector.Url()));
        testing::internal::CaptureStderr();
        ASSERT_TRUE(Delivered(*client, 2));
        client.reset();
        // The text is dropped, as this test is not about messages, but the capture has to be ended
        // before the next case starts one.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(collector.Posts().size(), 1u);
        EXPECT_EQ(Queued(), 0u);
    }
}

// Starts a level every 20 s of game time and ends it 10 s later, the way the rules raise the
// events, with the level's number and a score in the game's state.
class LevelCycle : public Component {
public:
    // Raises at most one event a frame. `_next` moves by a fixed 10 s and not from `now`, so frame
    // times do not add up to a drift: events fall at 5, 15, 25 and so on to 595 s, 60 in all.
    void OnUpdate() override {
        const double now = Scene().Time().time;
        if (now >= _next) {
            _next += 10.0;
            _started = !_started;
            if (_started) {
                // The level goes into the game's state before the event is raised, so a listener
                // that reads it during the call sees the new number. The score below follows the
                // same order.
                game::GameData::SetCurrentLevel(++_level);
                game::EventController::LevelStart_Call();
            } else {
                game::GameData::SetScore(_level * 100);
                game::EventController::LevelEnd_Call();
            }
        }
    }
    int Level() const { return _level; }

private:
    double _next = 5.0;
    bool _started = false;
    int _level = 0;
};

TEST_F(DurableAnalyticsClientTest, SixHundredSecondsOfPlayWithTheCollectorDownLoseNothing) {
    // Events and game data are static and shared by the whole test program, so they are cleared
    // before the run and again after it.
    game::EventController::ResetForTests();
    ClosedPort port;
    auto client = Open(Options("http://127.0.0.1:" + std::to_string(port.Port())));
    // SetCurrent gets a plain pointer while the test keeps ownership, so it is set back to null
    // long before the client is destroyed.
    AnalyticsClient::SetCurrent(client.get());
    {
        // The scene lives in its own block so that its components are gone before the current
        // client is unset.
        HeadlessContext ctx;
        ctx.Create("Analytics").AddComponent<game::PelloAnalyticsController>();
        LevelCycle& cycle = ctx.Create("Rules").AddComponent<LevelCycle>();
        ctx.StepSeconds(600.0f);
        EXPECT_EQ(cycle.Level(), 30);
    }
    AnalyticsClient::SetCurrent(nullptr);
    game::EventController::ResetForTests();
    game::GameData::ResetForTests();

    // 30 levels with a start and an end each make 60 records.
    ASSERT_TRUE(client->WaitFor([](const Stats& s) { return s.queued == 60; }, kPatience));
    ASSERT_TRUE(client->WaitFor([](const Stats& s) { return s.failures >= 1; }, kPatience));
    EXPECT_EQ(client->GetStats().delivered, 0u);
    EXPECT_EQ(Queued(), 60u);

    // The collector comes back on the same port; the next try finds it.
    port.Release();
    // The port must be released first, or the collector could not bind to it. The check on Port()
    // below catches a bind that failed anyway.
    LoopbackCollector collector(port.Port());
    ASSERT_GT(collector.Port(), 0);
    // This is the client that lived through the outage, not a new one, so its retrying has to pick
    // the collector up by itself.
    ASSERT_TRUE(Delivered(*client, 60));
    const std::vector<ReceivedRecord> records = collector.Accepted();
    ASSERT_EQ(records.size(), 60u);
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].event, i % 2 == 0 ? "game_started" : "game_finished");
        EXPECT_EQ((*records[i].Attribute("level"))["stringValue"], std::to_string(i / 2 + 1));
    }
    client.reset();
    EXPECT_EQ(Queued(), 0u);
}

TEST_F(DurableAnalyticsClientTest, TwoCopiesOnOneQueueBothQueueAndOneSendsEachRecordOnce) {
    LoopbackCollector collector;
    auto options = Options(collector.Url());
    options.otherCopiesPoll = 5ms;
    // Asks the collector and not a client, because the records come from both copies while one
    // sends them. Posts answered with anything but 200 are left out of the count.
    auto accepted = [&](size_t count) {
        return collector.WaitFor([&](const std::vector<LoopbackCollector::Post>& posts) {
            size_t records = 0;
            for (const auto& post : posts) {
                records += post.status == 200 ? post.records.size() : 0;
            }
            return records >= count;
        });
    };
    auto first = Open(options);
    auto second = Open(options);  // a second window on the same queue
    for (int i = 0; i < 10; ++i) {
        first->GameStarted("first " + std::to_string(i));
        second->GameStarted("second " + std::to_string(i));
    }
    ASSERT_TRUE(accepted(20));
    // Has to be checked before `first` closes, since `second` starts posting after that.
    EXPECT_EQ(second->GetStats().posts, 0u) << "one copy sends the queue";

    // Once the sending copy quits, the other takes over.
    first.reset();
    second->GameFinished("last", true, 1.0f);
    ASSERT_TRUE(accepted(21));
    second.reset();
    const std::vector<ReceivedRecord> records = collector.Accepted();
    EXPECT_EQ(records.size(), 21u);
    EXPECT_EQ(Ids(records).size(), 21u) << "no record went twice";
    EXPECT_EQ(Queued(), 0u);
}

TEST_F(DurableAnalyticsClientTest, EveryReportMadeBeforeQuittingIsKept) {
    // Quitting right after the reports races the writer; repeated so a lost one would show.
    for (size_t run = 1; run <= 20; ++run) {
        // There is no wait before the reset below: closing the client must itself write out
        // whatever is still on its way to the file.
        auto client = Open(Options());
        for (int i = 0; i < 50; ++i) {
            client->GameStarted(std::to_string(i));
        }
        client.reset();
        // The queue is never emptied between runs, so it grows by 50 each time, to 1000 after the
        // twentieth.
        ASSERT_EQ(Queued(), run * 50);
    }
}

// Records reported after the queue file was deleted reach the file made again at its path, and
// a collector receives each record once.
TEST_F(DurableAnalyticsClientTest, AQueueFileDeletedWhileTheGameRunsLosesNoRecord) {
    {
        auto client = Open(Options());
        client->GameStarted("1");
        // Makes sure the first record is in the file before the file is removed. The count of 3
        // below then shows that this record was carried over too, not just the two made later.
        ASSERT_TRUE(client->WaitFor([](const Stats& s) { return s.queued == 1; }, kPatience));
        std::filesystem::remove(queuePath);
        testing::internal::CaptureStderr();
        client->GameFinished("1", false, 0.0f);
        client->GameStarted("2");
        client.reset();
        EXPECT_NE(testing::internal::GetCapturedStderr().find("was deleted while the game ran"),
                  std::string::npos);
    }
    ASSERT_EQ(Queued(), 3u);

    LoopbackCollector collector;
    auto client = Open(Options(collector.Url()));
    // Everything is delivered before the files go, so the new queue starts with nothing owed. A
    // client that brought back already accepted records would show up as more than four.
    ASSERT_TRUE(Delivered(*client, 3));
    // SQLite keeps its write-ahead log and shared memory in files beside the database; this time
    // they go too. Removing one that does not exist is not an error.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(queuePath.string() + suffix);
    }
    testing::internal::CaptureStderr();
    client->GameStarted("3");
    ASSERT_TRUE(Delivered(*client, 4));
    client.reset();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Ids(collector.Accepted()).size(), 4u);
    EXPECT_EQ(collector.Accepted().size(), 4u) << "none went twice";
    EXPECT_EQ(Queued(), 0u);
}

TEST_F(DurableAnalyticsClientTest, QuittingWaitsAtMostTheQuitWaitForASendInFlight) {
    RawLoopbackServer silent(RawLoopbackServer::Mode::kSilent);
    auto options = Options(silent.Url());
    // Far longer than the quit wait, so the send's own timeout cannot be what ends the wait
    // measured below.
    options.sendTimeout = 60s;
    options.quitWait = 300ms;
    auto client = Open(options);
    client->GameFinished("7", true, 1.0f);
    // Both waits are needed before the clock starts: this one shows that a send is under way, the
    // next that the record is stored and can outlive the cut.
    ASSERT_TRUE(silent.WaitForConnections(1));
    ASSERT_TRUE(client->WaitFor([](const Stats& s) { return s.queued == 1; }, kPatience));

    const auto start = std::chrono::steady_clock::now();
    client.reset();
    const auto took = std::chrono::steady_clock::now() - start;
    // The server never answers, so the full 300 ms must pass. The upper limit leaves 5 s for a
    // slow machine and is still far from the minute the send could take.
    EXPECT_GE(took, options.quitWait) << "it gave the send in flight its time";
    EXPECT_LT(took, options.quitWait + 5s) << "and no more (the send would take a minute)";
    EXPECT_EQ(Queued(), 1u) << "what it cut off goes next run";
}

TEST(CurlLogSenderTest, LogsUrlTakesHttpCollectorsOnly) {
    struct Case {
        const char* url;
        const char* logs;  // null: refused
    };
    const Case cases[] = {
        {"http://127.0.0.1:4318", "http://127.0.0.1:4318/v1/logs"},
        {"http://collector:4318/", "http://collector:4318/v1/logs"},
        {"https://example.org/otlp/v1/logs", "https://example.org/otlp/v1/logs"},
        {"http://collector:4318/v1/logs/", "http://collector:4318/v1/logs"},
        {"http://collector:4318/otlp/v1/logs//?key=1", "http://collector:4318/otlp/v1/logs?key=1"},
        {"HTTPS://Example.org/base//?key=1#part", "https://Example.org/base/v1/logs?key=1"},
        {"ftp://example.org", nullptr},
        {"file:///etc/passwd", nullptr},
        {"example.org:4318", nullptr},
        {"http://", nullptr},
        {"http://exa mple.org", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        std::string why;
        const auto logs = CurlLogSender::LogsUrl(c.url, &why);
        // A refusal must come back empty and also give a reason.
        if (c.logs == nullptr) {
            EXPECT_FALSE(logs) << c.url << " gave " << logs.value_or("");
            EXPECT_NE(why, "") << c.url;
        } else {
            // Puts the reason into the compared text, so a URL refused by mistake fails with its
            // explanation in the message.
            EXPECT_EQ(logs.value_or("(refused: " + why + ")"), c.logs) << c.url;
        }
    }
}

}  // namespace
}  // namespace host
