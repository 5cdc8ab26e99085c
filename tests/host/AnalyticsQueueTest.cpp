// The analytics queue file: order, what survives a reopen, the cap, damaged files.
#include "host/analytics/AnalyticsQueue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/AnalyticsPrinting.h"
#include "host/SqliteTesting.h"
#include "host/analytics/AnalyticsEvent.h"
#include "host/analytics/AnalyticsRecord.h"
#include "host/store/SqliteStore.h"

namespace host {
namespace {

// Runs the analytics queue against real files in a temp folder and checks what it returns, what it
// warns and what a second queue finds at the same path. Record and Push feed it, and Events strips
// what Oldest returns down to the events so that a whole sequence compares at once. Closing a
// queue and opening the path again stands for the next run of the game, so the old one is
// destroyed before its file is judged. Damage is done from outside, through raw SQLite or the file
// system.
AnalyticsRecord Record(const AnalyticsEvent& event) {
    AnalyticsRecord record;
    record.id = RandomId();
    // Too large for a double to hold exactly: near 1.7e18 doubles lie 256 apart. The reopen test
    // therefore fails if the time is rounded on its way through the file.
    record.timeUnixNano = 1'700'000'000'123'456'789;
    record.sessionId = "session";
    record.version = "1.2.3";
    record.event = event;
    return record;
}

std::vector<AnalyticsEvent> Events(const std::vector<AnalyticsRecord>& records) {
    std::vector<AnalyticsEvent> events;
    for (const AnalyticsRecord& record : records) {
        events.push_back(record.event);
    }
    return events;
}

class AnalyticsQueueTest : public testing::Test {
protected:
    // For a file that is new or sound: any warning fails the test, so the damage tests call
    // AnalyticsQueue::Open themselves.
    std::unique_ptr<AnalyticsQueue> Open(size_t capacity = AnalyticsQueue::kDefaultCapacity) {
        std::string warning;
        auto queue = AnalyticsQueue::Open(path.string(), capacity, &warning);
        EXPECT_NE(queue, nullptr);
        EXPECT_EQ(warning, "");
        return queue;
    }
    // Pushes a local record, so the seq it is given is lost to the caller. A test that needs the
    // seq pushes its own record or reads it back with Oldest.
    void Push(AnalyticsQueue& queue, const AnalyticsEvent& event, int64_t droppedElsewhere = 0) {
        AnalyticsRecord record = Record(event);
        ASSERT_EQ(queue.Push(record, droppedElsewhere), AnalyticsQueue::PushResult::kQueued);
    }

    // Must stay declared before path, whose initializer calls dir.path(); members are initialized
    // in the order of declaration.
    TempDir dir;
    std::filesystem::path path = dir.path() / "analytics.db";
};

// The events compare equal only if text and numbers come back unchanged: quotes, UTF-8 bytes,
// something shaped like an SQL parameter, 0.1f, which has no exact binary form, and a value near
// the lowest float.
TEST_F(AnalyticsQueueTest, KeepsOrderAndEveryFieldAcrossAReopen) {
    // Level texts that would change the SQL if they were ever built into it.
    const std::vector<AnalyticsEvent> events = {
        AnalyticsEvent::GameStarted("1"),
        AnalyticsEvent::GameFinished("x'); DROP TABLE records;--", true, 0.1f),
        AnalyticsEvent::GameStarted("niveau \xc3\xa9t\xc3\xa9 ?1 %_"),
        AnalyticsEvent::GameFinished("14", false, -3.0e38f),
    };
    std::vector<AnalyticsRecord> pushed;
    std::string installId;
    {
        auto queue = Open();
        installId = queue->InstallId();
        for (const AnalyticsEvent& event : events) {
            pushed.push_back(Record(event));
            // Push writes the seq into the record it is handed, so it gets the element in pushed
            // and not a copy; the seq comparison after the reopen relies on that.
            ASSERT_EQ(queue->Push(pushed.back()), AnalyticsQueue::PushResult::kQueued);
        }
    }
    auto queue = Open();
    EXPECT_EQ(queue->InstallId(), installId) << "made once per file";
    EXPECT_EQ(queue->InstallId().size(), 36u);
    ASSERT_EQ(queue->Count(), events.size());
    const std::vector<AnalyticsRecord> read = queue->Oldest(10);
    EXPECT_EQ(Events(read), events);
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].seq, pushed[i].seq);
        EXPECT_EQ(read[i].id, pushed[i].id);
        EXPECT_EQ(read[i].timeUnixNano, pushed[i].timeUnixNano);
        EXPECT_EQ(read[i].sessionId, "session");
        EXPECT_EQ(read[i].version, "1.2.3");
        // The first seq must be above 0 and each later one above the one before; gaps between them
        // are allowed.
        EXPECT_LT(i == 0 ? 0 : read[i - 1].seq, read[i].seq);
    }

    // Removing from the middle keeps the rest in order; skipped seqs are left out of a batch.
    ASSERT_TRUE(queue->Remove({read[1].seq}));
    // Left are events 0, 2 and 3. Skipping the first must still fill the batch of two, so the skip
    // comes before the limit; the other way round only events[2] would come back.
    EXPECT_EQ(Events(queue->Oldest(2, {read[0].seq})), (std::vector{events[2], events[3]}));
    queue.reset();
    queue = Open();
    EXPECT_EQ(Events(queue->Oldest(10)), (std::vector{events[0], events[2], events[3]}));

    // Records pushed after a removal still come after the others.
    Push(*queue, AnalyticsEvent::GameStarted("last"));
    // The queue now holds events 0, 2, 3 and "last", so index 2 is events[3]. With it gone from
    // the middle, "later" must still go to the end and not into the gap.
    ASSERT_TRUE(queue->Remove({queue->Oldest(10)[2].seq}));
    Push(*queue, AnalyticsEvent::GameStarted("later"));
    EXPECT_EQ(Events(queue->Oldest(10)),
              (std::vector{events[0], events[2], AnalyticsEvent::GameStarted("last"),
                           AnalyticsEvent::GameStarted("later")}));
}

TEST_F(AnalyticsQueueTest, TheCapDropsTheOldestAndTheCountIsKeptAndCarried) {
    auto queue = Open(3);
    for (const char* level : {"1", "2", "3", "4", "5"}) {
        Push(*queue, AnalyticsEvent::GameStarted(level));
    }
    EXPECT_EQ(queue->Count(), 3u);
    // With room for three, "4" pushes out "1" and "5" pushes out "2".
    EXPECT_EQ(queue->Dropped(), 2);
    std::vector<AnalyticsRecord> left = queue->Oldest(10);
    EXPECT_EQ(Events(left),
              (std::vector{AnalyticsEvent::GameStarted("3"), AnalyticsEvent::GameStarted("4"),
                           AnalyticsEvent::GameStarted("5")}));
    // Each record carries how many had gone before it, so a collector learns of the loss.
    EXPECT_EQ(left[0].droppedRecords, 0);
    // The drop a push causes is already in that record's own number: "4" forced "1" out and
    // carries 1.
    EXPECT_EQ(left[1].droppedRecords, 1);
    EXPECT_EQ(left[2].droppedRecords, 2);

    queue.reset();
    queue = Open(3);
    EXPECT_EQ(queue->Dropped(), 2);
    // Records lost before they reached the queue count too.
    Push(*queue, AnalyticsEvent::GameStarted("6"), 4);
    // 2 from before the reopen, 4 reported by the caller and 1 for "3", which "6" pushed out.
    EXPECT_EQ(queue->Dropped(), 7);
    left = queue->Oldest(10);
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left.front().event, AnalyticsEvent::GameStarted("4"));
    EXPECT_EQ(left.back().droppedRecords, 7);
}

TEST_F(AnalyticsQueueTest, ADamagedFileIsSetAsideAndAFreshQueueStarts) {
    struct Case {
        const char* name;
        // A plain function pointer, which only lambdas without captures convert to, so the path
        // comes in as an argument.
        void (*make)(const std::filesystem::path& path);
    };
    const Case cases[] = {
        {"garbage", [](const auto& p) { WriteBytes(p, std::string(8192, 'g')); }},
        {"the progress store",
         [](const auto& p) {
             // A sound SQLite file with other contents: that it opens as a database is not enough
             // for the queue to accept it.
             auto store = SqliteStore::Open(p.string(), nullptr);
             store->SetInt("curLevel", 3);
         }},
        {"records of another shape",
         [](const auto& p) {
             // The table has the expected name but not the expected columns, so looking for the
             // name alone would let it through.
             RawDb db = OpenRaw(p);
             Exec(db.get(), "CREATE TABLE records(seq INTEGER PRIMARY KEY, body TEXT)");
         }},
        // No record could ever be added to it again.
        {"a record counter at its end",
         [](const auto& p) {
             {
                 std::string warning;
                 auto queue = AnalyticsQueue::Open(p.string(), 10, &warning);
                 AnalyticsRecord record = Record(AnalyticsEvent::GameStarted("1"));
                 // SQLite adds a table's row to sqlite_sequence with its first insert; this push
                 // gives the UPDATE below a row to change.
                 queue->Push(record);
             }
             RawDb db = OpenRaw(p);
             // The value is the largest signed 64-bit integer. An AUTOINCREMENT table whose
             // counter stands there refuses every further insert.
             Exec(db.get(),
                  "UPDATE sqlite_sequence SET seq = 9223372036854775807 WHERE name = 'records'");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the folder so that nothing the previous case set aside or left at the path is
        // met by this one.
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        c.make(path);
        // Read before the queue opens the file, to show below that the copy set aside is the same
        // byte for byte.
        const std::string original = ReadBytes(path);

        std::string warning;
        auto queue = AnalyticsQueue::Open(path.string(), 10, &warning);
        ASSERT_NE(queue, nullptr) << warning;
        const std::string marker = " kept it as ";
        const auto at = warning.find(marker);
        ASSERT_EQ(warning.find("heapfall: analytics queue " + path.string() + " was unreadable"),
                  0u)
            << warning;
        ASSERT_NE(at, std::string::npos) << warning;
        // The file's new name stands between the marker and " and started". With the marker at 100
        // and 12 characters long, the name starts at 112; if " and started" is at 130, it is 18
        // long.
        const std::string aside =
            warning.substr(at + marker.size(), warning.find(" and started") - at - marker.size());
        EXPECT_EQ(ReadBytes(aside), original);

        EXPECT_EQ(queue->Count(), 0u);
        Push(*queue, AnalyticsEvent::GameStarted("1"));
        queue.reset();
        // The fixture's Open also demands no warning, so the fresh file must itself be readable.
        EXPECT_EQ(Open()->Count(), 1u);
    }
}

// A queue file deleted or replaced while the game runs: SQLite would go on writing into the
// deleted file, and every record since would vanish with it at quit.
TEST_F(AnalyticsQueueTest, AFileDeletedOrReplacedWhileOpenIsFollowedWithItsRecords) {
    struct Case {
        const char* name;
        bool keepLogs;    // only the file deleted, its log and index left beside it
        bool otherQueue;  // another queue's file (a restored backup) put in its place
        // What standard error says after the queue's path.
        std::string said;
    };
    const std::vector<Case> cases{
        {"the file and its logs deleted", false, false,
         "was deleted while the game ran; made it again with the 2 records still to send"},
        {"only the file deleted", true, false,
         "was deleted while the game ran; made it again with the 2 records still to send"},
        {"another queue put in its place", false, true,
         "was replaced while the game ran; moved the 2 records still to send into the file "
         "there now"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        auto queue = Open();
        const std::string installId = queue->InstallId();
        Push(*queue, AnalyticsEvent::GameStarted("1"));
        Push(*queue, AnalyticsEvent::GameFinished("1", true, 5.0f));
        const std::vector<AnalyticsRecord> before = queue->Oldest(10);
        const uint64_t generation = queue->Generation();

        // The empty suffix is the database itself; the other two are SQLite's write-ahead log and
        // its shared-memory index.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            if (*suffix == '\0' || !c.keepLogs) {
                std::filesystem::remove(path.string() + suffix);
            }
        }
        if (c.otherQueue) {
            const auto elsewhere = dir.path() / "backup.db";
            std::string warning;
            auto other = AnalyticsQueue::Open(elsewhere.string(), 100, &warning);
            AnalyticsRecord record = Record(AnalyticsEvent::GameStarted("backup"));
            ASSERT_EQ(other->Push(record), AnalyticsQueue::PushResult::kQueued);
            ASSERT_EQ(record.seq, before[0].seq) << "its seq is one of ours";
            // Closed before the move so that its record is in backup.db itself: the rename takes
            // that file alone, not a log beside it.
            other.reset();
            std::filesystem::rename(elsewhere, path);
        }
        testing::internal::CaptureStderr();
        // The first call after the change, so it has to notice it. The two older records move
        // before this one is added, which is why the message says 2 and not 3.
        Push(*queue, AnalyticsEvent::GameStarted("2"));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, "heapfall: analytics queue " + path.string() + " " + c.said + "\n");
        // Changes in all three cases, even where the records turn out below to have kept their
        // seqs.
        EXPECT_NE(queue->Generation(), generation) << "the seqs taken before name nothing now";

        std::vector<AnalyticsEvent> expected;
        // What the other file held comes first and ours follow, four records in all against three
        // where the file was made again.
        if (c.otherQueue) {
            expected.push_back(AnalyticsEvent::GameStarted("backup"));
        }
        expected.insert(expected.end(), {AnalyticsEvent::GameStarted("1"),
                                         AnalyticsEvent::GameFinished("1", true, 5.0f),
                                         AnalyticsEvent::GameStarted("2")});
        EXPECT_EQ(Events(queue->Oldest(10)), expected);
        EXPECT_EQ(queue->Count(), expected.size());
        // The file at the path holds them, for the next run, under the same install id.
        queue.reset();
        auto reopened = Open();
        const std::vector<AnalyticsRecord> after = reopened->Oldest(10);
        ASSERT_EQ(Events(after), expected);
        // Holds for the replaced file too: the id of the queue that was open wins over the one the
        // other file came with.
        EXPECT_EQ(reopened->InstallId(), installId);
        if (!c.otherQueue) {
            EXPECT_EQ(after[0].seq, before[0].seq) << "kept where nothing else has it";
            EXPECT_EQ(after[1].seq, before[1].seq);
            EXPECT_EQ(after[0].id, before[0].id);
        }
    }
}

// Its folder gone too, and a file in its place: the queue keeps to the file it has open
// (nothing is lost while the game runs) and says so once, and makes the file again once it
// can.
TEST_F(AnalyticsQueueTest, AQueueWhoseFolderWentKeepsItsRecordsUntilItCanMakeTheFileAgain) {
    const auto folder = dir.path() / "data";
    // Set before Open, which reads the member. The subfolder can then be deleted while the temp
    // folder around it stays.
    path = folder / "analytics.db";
    std::filesystem::create_directories(folder);
    auto queue = Open();
    Push(*queue, AnalyticsEvent::GameStarted("1"));
    std::filesystem::remove_all(folder);
    // A plain file under the folder's name keeps the folder, and with it the database, from being
    // made again.
    std::ofstream(folder) << "not a folder";
    testing::internal::CaptureStderr();
    Push(*queue, AnalyticsEvent::GameStarted("2"));
    Push(*queue, AnalyticsEvent::GameStarted("3"));
    // Both pushes fall within the capture and the whole text is compared, so a second warning
    // would fail here.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "heapfall: analytics queue " + path.string() +
                  " went while the game ran and cannot be made again; its records are kept in "
                  "memory until it can be\n");
    EXPECT_EQ(queue->Count(), 3u);

    std::filesystem::remove(folder);
    std::filesystem::create_directories(folder);
    testing::internal::CaptureStderr();
    // Makes the file again without a push, so the message counts the same 3 records.
    queue->Refresh();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("made it again with the 3 records"),
              std::string::npos);
    queue.reset();
    EXPECT_EQ(Events(Open()->Oldest(10)),
              (std::vector{AnalyticsEvent::GameStarted("1"), AnalyticsEvent::GameStarted("2"),
                           AnalyticsEvent::GameStarted("3")}));
}

}  // namespace
}  // namespace host
