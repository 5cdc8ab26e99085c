/*
 * Checks that stores of int and float values give back what was put in, and that the SQLite one
 * keeps progress through locks, damage, deletion, links and missing permissions. The shared tests
 * run once for each backend, with a Reload between writing and reading. The SQLite tests work on
 * one path in a scratch directory and play the other process with a raw connection, a lock or a
 * second store. A live store holds the lock on its file, so a test must destroy it before opening
 * the same path for writing again. Reports made while closing go to stderr, which the tests
 * capture around the destructor.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "host/SqliteTesting.h"
#include "host/analytics/AnalyticsQueue.h"
#include "host/compat/BitCast.h"
#include "host/store/MemoryStore.h"
#include "host/store/SqliteStore.h"
#include "host/store/Store.h"
#include "host/store/StoreLock.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// Opens a store that must come up without a warning, so one that is read-only or had to set a
// damaged file aside fails here too. The checks don't stop the test, and the result may be null
// after a failure; callers that would go on to use it can add an ASSERT of their own.
std::unique_ptr<SqliteStore> OpenOrFail(const fs::path& path) {
    std::string warning;
    auto store = SqliteStore::Open(path.string(), &warning);
    EXPECT_NE(store, nullptr);
    EXPECT_EQ(warning, "");
    return store;
}

// ---- Behaviour every store shares -------------------------------------------------------------

// Each backend gives a store and a Reload() that, for the file store, pushes everything through
// the disk, so the shared tests also check what survives a restart.
struct MemoryBackend {
    MemoryStore store;
    Store& Get() { return store; }
    // The values live only in the object, so making a new one would lose what the test wrote; the
    // same store is simply read again.
    void Reload() {}
};

struct SqliteMemoryBackend {
    // SQLite's name for a database in memory, which is gone once its connection closes.
    std::unique_ptr<SqliteStore> store = OpenOrFail(":memory:");
    Store& Get() { return *store; }
    // Commits without reopening, since closing would empty the store. This shows that values are
    // still readable after they move from pending writes into the table.
    void Reload() { store->Commit(); }
};

// The order of the members matters: path is built from dir and store from path, and destruction
// runs the other way, so the store closes before its directory is removed.
struct SqliteFileBackend {
    TempDir dir;
    fs::path path = dir.path() / "progress.db";
    std::unique_ptr<SqliteStore> store = OpenOrFail(path);
    Store& Get() { return *store; }
    void Reload() {
        // The old store must be gone before the new one opens. A plain assignment would open
        // first, while the old one still holds the lock, and the new one would come up read-only.
        store.reset();
        store = OpenOrFail(path);
    }
};

// Holds a fresh backend for each test. Reload may replace the store object, so a reference taken
// from store() before it must not be used afterwards; the tests call store() again instead.
template <typename Backend>
class StoreContractTest : public testing::Test {
protected:
    Store& store() { return backend_.Get(); }
    void Reload() { backend_.Reload(); }

private:
    Backend backend_;
};

using Backends = testing::Types<MemoryBackend, SqliteMemoryBackend, SqliteFileBackend>;
TYPED_TEST_SUITE(StoreContractTest, Backends);

// A getter that inserted its default would make HasKey true, so HasKey is asked again after both
// reads, and once more after the reload in case the key appeared only in the file.
TYPED_TEST(StoreContractTest, AbsentKeysReadAsDefaultsWithoutBeingCreated) {
    Store& store = this->store();
    for (const char* key : {"", "curLevel", "12"}) {
        EXPECT_FALSE(store.HasKey(key)) << key;
        EXPECT_EQ(store.GetInt(key), 0) << key;
        EXPECT_EQ(store.GetFloat(key), 0.0f) << key;
        EXPECT_FALSE(store.HasKey(key)) << "reading created " << key;
    }
    this->Reload();
    EXPECT_FALSE(this->store().HasKey("curLevel"));
}

// Covers the ends of both ranges and the floats that are easily lost on the way: negative zero,
// the smallest denormal, infinity and NaN. SQLite turns a NaN bound as a real into NULL, so that
// one can't simply be passed through as a number.
TYPED_TEST(StoreContractTest, ValuesComeBackExactly) {
    const std::vector<int32_t> ints = {0, -1, 1, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()};
    const std::vector<float> floats = {0.1f,
                                       -0.0f,
                                       std::numeric_limits<float>::denorm_min(),
                                       std::numeric_limits<float>::max(),
                                       -std::numeric_limits<float>::infinity(),
                                       std::numeric_limits<float>::quiet_NaN()};
    for (size_t i = 0; i < ints.size(); ++i) {
        this->store().SetInt("i" + std::to_string(i), ints[i]);
    }
    for (size_t i = 0; i < floats.size(); ++i) {
        this->store().SetFloat("f" + std::to_string(i), floats[i]);
    }
    this->Reload();
    for (size_t i = 0; i < ints.size(); ++i) {
        EXPECT_EQ(this->store().GetInt("i" + std::to_string(i)), ints[i]);
    }
    for (size_t i = 0; i < floats.size(); ++i) {
        const float got = this->store().GetFloat("f" + std::to_string(i));
        // Compares bits, because == would call NaN different from itself and would accept 0.0 for
        // -0.0.
        EXPECT_EQ(host::BitCast<uint32_t>(got), host::BitCast<uint32_t>(floats[i]))
            << "wrote " << floats[i] << ", read " << got;
    }
}

// Setting a key replaces its type together with its value, and the getter of the other type gives
// 0 without converting: after 2.5 is set, GetInt gives 0, not 2. Each step reloads, so the type
// has to survive in the file as well.
TYPED_TEST(StoreContractTest, KeyHoldsOneTypeAndTheOtherReadsAsDefault) {
    Store& store = this->store();
    store.SetInt("k", 7);
    this->Reload();
    EXPECT_TRUE(this->store().HasKey("k"));
    EXPECT_EQ(this->store().GetInt("k"), 7);
    EXPECT_EQ(this->store().GetFloat("k"), 0.0f);

    this->store().SetFloat("k", 2.5f);
    this->Reload();
    EXPECT_EQ(this->store().GetInt("k"), 0);
    EXPECT_EQ(this->store().GetFloat("k"), 2.5f);

    // Back to int with a value whose bits would read as a non-zero float if the type stuck.
    this->store().SetInt("k", 1);
    this->Reload();
    EXPECT_EQ(this->store().GetInt("k"), 1);
    EXPECT_EQ(this->store().GetFloat("k"), 0.0f);
}

// Keys match whole and by case: "1" and "12" share a beginning, "Key" and "key" differ only in
// case, and "2" must not be found inside "12".
TYPED_TEST(StoreContractTest, OverwriteKeepsLastValueAndKeysStayApart) {
    Store& store = this->store();
    store.SetInt("1", 5);
    store.SetInt("1", 6);
    store.SetInt("12", 9);
    store.SetInt("Key", 1);
    store.SetInt("key", 2);
    this->Reload();
    EXPECT_EQ(this->store().GetInt("1"), 6);
    EXPECT_EQ(this->store().GetInt("12"), 9);
    EXPECT_EQ(this->store().GetInt("Key"), 1);
    EXPECT_EQ(this->store().GetInt("key"), 2);
    EXPECT_FALSE(this->store().HasKey("2"));
}

// The first key would end a string literal if it were pasted into the SQL text, and the others
// hold quotes, LIKE wildcards, a parameter name, a backslash and UTF-8 bytes. Values start at 100,
// so none can be mistaken for the 0 an absent key gives.
TYPED_TEST(StoreContractTest, KeysWithSqlMetacharactersRoundTrip) {
    const std::vector<std::string> keys = {"x'); DROP TABLE kv;--",   "a\"b", "100%_", "?1", "\\",
                                           "niveau \xc3\xa9t\xc3\xa9"};
    for (size_t i = 0; i < keys.size(); ++i) {
        this->store().SetInt(keys[i], static_cast<int32_t>(i) + 100);
    }
    this->Reload();
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(this->store().GetInt(keys[i]), static_cast<int32_t>(i) + 100) << keys[i];
    }
    // A statement cut off at the first key's quote would have stored the key "x".
    EXPECT_FALSE(this->store().HasKey("x"));
}

// ---- Store::Current ---------------------------------------------------------------------------

TEST(StoreCurrentTest, FallsBackToOneProcessWideMemoryStore) {
    // The fallback outlives this test, and so does the value written to it; the key carries the
    // test's name to keep clear of others.
    Store& fallback = Store::Current();
    fallback.SetInt("StoreCurrentTest", 3);

    MemoryStore mine;
    Store::SetCurrent(&mine);
    EXPECT_EQ(&Store::Current(), &mine);
    EXPECT_FALSE(Store::Current().HasKey("StoreCurrentTest"));

    // Current gives back the very object it was handed, so it must be unset before mine goes out
    // of scope.
    Store::SetCurrent(nullptr);
    EXPECT_EQ(&Store::Current(), &fallback);
    EXPECT_EQ(Store::Current().GetInt("StoreCurrentTest"), 3);
}

// ---- SqliteStore ------------------------------------------------------------------------------

class SqliteStoreTest : public testing::Test {
protected:
    // Declared before path_, which is built from it. Stores that are local to a test are destroyed
    // before the fixture, so they close while the directory still exists.
    TempDir dir_;
    fs::path path_ = dir_.path() / "progress.db";
};

// The raw connection sees only what has been committed to the file. A count of "0" also shows that
// opening has already made the table, as the query would otherwise give no value.
TEST_F(SqliteStoreTest, OnlyCommitAndCloseReachTheFile) {
    auto store = OpenOrFail(path_);
    RawDb peek = OpenRaw(path_);
    const std::string count = "SELECT count(*) FROM kv";

    store->SetInt("a", 1);
    EXPECT_EQ(QueryText(peek.get(), count), "0") << "written before Commit";
    store->Commit();
    EXPECT_EQ(QueryText(peek.get(), count), "1");

    // Left uncommitted: the destructor must save it.
    store->SetFloat("b", 4.5f);
    store.reset();
    store = OpenOrFail(path_);
    EXPECT_EQ(store->GetInt("a"), 1);
    EXPECT_EQ(store->GetFloat("b"), 4.5f);
}

// The journal mode is kept in the database file once it is WAL, so a separate connection can ask
// for it.
TEST_F(SqliteStoreTest, UsesWriteAheadLogAndCreatesMissingDirectories) {
    const fs::path nested = dir_.path() / "a" / "b" / "progress.db";
    auto store = OpenOrFail(nested);
    ASSERT_NE(store, nullptr);
    RawDb peek = OpenRaw(nested);
    EXPECT_EQ(QueryText(peek.get(), "PRAGMA journal_mode"), "wal");
}

// Two commits fail while the other connection holds the write lock, and a third succeeds after its
// rollback. That one has to carry both values, so a failed commit may not drop what it tried to
// write.
TEST_F(SqliteStoreTest, FailedCommitKeepsWritesForTheNextAndReportsOnce) {
    auto store = OpenOrFail(path_);
    RawDb other = OpenRaw(path_);
    Exec(other.get(), "BEGIN IMMEDIATE");  // Holds the write lock, as another instance might.

    store->SetInt("a", 1);
    testing::internal::CaptureStderr();
    store->Commit();
    store->SetInt("b", 2);
    store->Commit();
    const std::string err = testing::internal::GetCapturedStderr();
    // One line end for two failed commits: a lock held for long must not fill the log with the
    // same report.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(path_.string()), std::string::npos) << err;
    EXPECT_EQ(store->GetInt("a"), 1) << "reads must still see the unsaved write";

    Exec(other.get(), "ROLLBACK");
    store->Commit();
    EXPECT_EQ(QueryText(other.get(),
                        "SELECT group_concat(key || '=' || value) FROM "
                        "(SELECT * FROM kv ORDER BY key)"),
              "a=1,b=2");
}

// A plain file stands where the folder should be, so the path can't be made. This says nothing
// about a damaged store, so nothing may be renamed: the directory must still hold its single
// entry, unchanged.
TEST_F(SqliteStoreTest, UnopenablePathGivesNullAndWarningWithoutMovingAnything) {
    const fs::path blocker = dir_.path() / "file";
    WriteBytes(blocker, "not a directory");
    const fs::path path = blocker / "progress.db";

    std::string warning;
    EXPECT_EQ(SqliteStore::Open(path.string(), &warning), nullptr);
    EXPECT_NE(warning.find(path.string()), std::string::npos) << warning;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
    EXPECT_EQ(ReadBytes(blocker), "not a directory");
}

TEST_F(SqliteStoreTest, APathTooLongForSqliteIsNamedSo) {
    fs::path path = dir_.path();
    // Each round adds 101 bytes, a separator and a name of 100, short enough for file systems to
    // take on its own. From a folder of 60 bytes, five rounds give 565, and the file name brings
    // it to 577.
    while (path.string().size() <= 505) {
        path /= std::string(100, 'd');
    }
    path /= "progress.db";
    const std::string text = path.string();
    std::string storeWarning;
    EXPECT_EQ(SqliteStore::Open(text, &storeWarning), nullptr);
    std::string queueWarning;
    // The analytics queue opens its own SQLite file, so it must explain the same limit in the same
    // words.
    EXPECT_EQ(AnalyticsQueue::Open(text, 10, &queueWarning), nullptr);
    for (const std::string& warning : {storeWarning, queueWarning}) {
        EXPECT_NE(warning.find(text + " (the path is too long: " + std::to_string(text.size()) +
                               " bytes, over the 504 SQLite can open)"),
                  std::string::npos)
            << warning;
    }
}

// A sync tool or a backup restore takes the file away while the game runs.
TEST_F(SqliteStoreTest, AFileDeletedOrReplacedWhilePlayingGetsTheProgressSoFar) {
    // The store gets a folder of its own, so that a case can delete it whole while the backup
    // beside it stays.
    const fs::path folder = dir_.path() / "heapfall";
    const fs::path path = folder / "progress.db";
    const fs::path backup = dir_.path() / "backup.db";
    struct Case {
        const char* name;
        std::function<void()> takeAway;
        const char* said;  // null: said nothing
        bool commitFirst;  // false: the next thing the game does is quit
    };
    const std::string deleted =
        " was deleted while the game ran; made it again with the "
        "progress so far\n";
    const std::string replaced =
        " was replaced while the game ran; wrote the progress so far "
        "into the file there now\n";
    // Renaming the backup over the path puts another file there, while the store's connection
    // still has the old one open. The other cases leave nothing at the path, with or without the
    // side files SQLite keeps next to it.
    const Case cases[] = {
        {"the file deleted", [&] { fs::remove(path); }, deleted.c_str(), true},
        {"the file and its side files deleted",
         [&] {
             for (const char* end : {"", "-wal", "-shm"}) {
                 fs::remove(path.string() + end);
             }
         },
         deleted.c_str(), true},
        {"the folder deleted, lock and all", [&] { fs::remove_all(folder); }, deleted.c_str(),
         true},
        {"a backup restored over it", [&] { fs::rename(backup, path); }, replaced.c_str(), true},
        {"the file deleted just before quitting", [&] { fs::remove(path); }, deleted.c_str(),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty directory, so no file, log or lock of the case before can
        // help it.
        fs::remove_all(dir_.path());
        fs::create_directories(dir_.path());
        {
            // Closed at the end of this block, which saves both values into backup.db and lets go
            // of it before a case renames it.
            auto old = OpenOrFail(backup);
            old->SetInt("level_1", 1);
            old->SetInt("onlyInTheBackup", 7);
        }
        auto store = OpenOrFail(path);
        store->SetInt("level_1", 1);
        store->SetInt("level_2", 1);
        store->Commit();
        store->SetInt("curScore", 5000);
        store->Commit();

        // From here the open connection no longer belongs to the file at the path. Writing through
        // it alone would seem to work, yet the progress would be lost when the store closes.
        c.takeAway();
        testing::internal::CaptureStderr();
        if (c.commitFirst) {
            store->SetInt("curScore", 7400);
            store->Commit();
            // A second save after the file was made again: it must reach the new file and bring no
            // second message.
            store->SetInt("level_3", 1);
            store->Commit();
            // The lock went with the folder: the copy holding the file now holds it again.
            std::string warning;
            auto second = SqliteStore::Open(path.string(), &warning);
            ASSERT_NE(second, nullptr) << warning;
            EXPECT_TRUE(second->ReadOnly());
        }
        // In the last case nothing is waiting to be saved, so the destructor has to notice the
        // missing file by itself and write out the progress already committed to the old one.
        store.reset();
        // The whole output is compared, so one message is expected however many commits came after
        // the loss.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "heapfall: store file " + path.string() + c.said);

        RawDb peek = OpenRaw(path);
        // The file is checked as SQLite sees it, since writing over a replaced file with an old
        // log beside it could leave a database that opens but is corrupt.
        EXPECT_EQ(QueryText(peek.get(), "PRAGMA integrity_check"), "ok");
        peek.reset();
        auto next = OpenOrFail(path);
        EXPECT_EQ(next->GetInt("level_1"), 1);
        EXPECT_EQ(next->GetInt("level_2"), 1);
        EXPECT_EQ(next->GetInt("curScore"), c.commitFirst ? 7400 : 5000);
        EXPECT_EQ(next->GetInt("level_3"), c.commitFirst ? 1 : 0);
        // Compares pointers, not text: said points into the string replaced, which outlives the
        // loop. Restoring merges the two, so level_1 comes from the progress and the backup's own
        // key stays.
        EXPECT_EQ(next->HasKey("onlyInTheBackup"), c.said == replaced.c_str())
            << "what only the file there now holds is kept";
    }
}

// Files that are not a store of ours, each made by a function given the path.
struct DamageCase {
    const char* name;
    void (*make)(const fs::path& path);
};

// GoogleTest finds this by the type of its argument and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

// The connection closes on return, so the file is complete before the test reads its bytes.
void MakeDatabase(const fs::path& path, const std::string& sql) {
    RawDb db = OpenRaw(path);
    Exec(db.get(), sql);
}

// The first two are not databases at all; the rest are sound SQLite files that belong to something
// else. One kv lacks the kind column, the next lacks the primary key, and the last has both but
// shares the file with another table, so finding a table named kv is not enough.
const DamageCase kDamageCases[] = {
    {"GarbageBytes",
     [](const fs::path& p) { WriteBytes(p, std::string("\x01\x02garbage\0\xff", 11) + "x"); }},
    {"TextFile", [](const fs::path& p) { WriteBytes(p, std::string(8192, 'z')); }},
    {"ForeignTable",
     [](const fs::path& p) { MakeDatabase(p, "CREATE TABLE scores(name TEXT, points INT)"); }},
    {"KvOfAnotherShape",
     [](const fs::path& p) {
         MakeDatabase(p,
                      "CREATE TABLE kv(key TEXT PRIMARY KEY, value); "
                      "INSERT INTO kv VALUES('curLevel', 3)");
     }},
    {"KvWithoutKeyAsPrimaryKey",
     [](const fs::path& p) { MakeDatabase(p, "CREATE TABLE kv(key TEXT, kind INTEGER, value)"); }},
    {"KvPlusAnotherTable",
     [](const fs::path& p) {
         MakeDatabase(p,
                      "CREATE TABLE kv(key TEXT PRIMARY KEY, kind INTEGER, value); "
                      "CREATE TABLE other(x)");
     }},
};

class SqliteStoreDamageTest : public SqliteStoreTest,
                              public testing::WithParamInterface<DamageCase> {};

// The names become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, SqliteStoreDamageTest, testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(SqliteStoreDamageTest, IsSetAsideUntouchedAndPlayStartsFresh) {
    GetParam().make(path_);
    // Read before opening, as the file must later be found elsewhere byte for byte. It may not be
    // empty, because an empty file counts as a fresh store.
    const std::string original = ReadBytes(path_);
    ASSERT_FALSE(original.empty());

    std::string warning;
    auto store = SqliteStore::Open(path_.string(), &warning);
    ASSERT_NE(store, nullptr) << warning;

    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
        const std::string name = entry.path().filename().string();
        const std::string prefix = "progress.db.damaged-";
        // Only digits may follow the prefix, so a side file such as progress.db.damaged-12-wal is
        // not counted as a second copy.
        if (name.starts_with(prefix) &&
            name.find_first_not_of("0123456789", prefix.size()) == std::string::npos) {
            aside.push_back(entry.path());
        }
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(warning, "heapfall: store file " + path_.string() + " was unreadable; kept it as " +
                           aside[0].string() + " and started fresh");
    EXPECT_EQ(ReadBytes(aside[0]), original);

    // One of the files did hold a curLevel of 3; nothing of it may show up in the fresh store.
    EXPECT_FALSE(store->HasKey("curLevel"));
    store->SetInt("curLevel", 4);
    store.reset();
    store = OpenOrFail(path_);
    EXPECT_EQ(store->GetInt("curLevel"), 4);
}

// A log belongs to its database by name, so both must move together and keep matching names. A log
// left behind would lie beside the fresh database and no longer with the file it was written for.
TEST_F(SqliteStoreTest, StaleLogIsSetAsideWithTheDamagedFile) {
    const std::string garbage(8192, 'g');
    WriteBytes(path_, garbage);
    const std::string log(5000, 'w');
    WriteBytes(path_.string() + "-wal", log);

    std::string warning;
    auto store = SqliteStore::Open(path_.string(), &warning);
    ASSERT_NE(store, nullptr) << warning;
    const std::string marker = " kept it as ";
    const auto at = warning.find(marker);
    ASSERT_NE(at, std::string::npos) << warning;
    // Cuts the new name out of the warning: it starts after the marker and ends before " and
    // started".
    const std::string aside =
        warning.substr(at + marker.size(), warning.find(" and started") - at - marker.size());
    EXPECT_EQ(ReadBytes(aside), garbage);
    EXPECT_EQ(ReadBytes(aside + "-wal"), log);
    // The fresh store may have a log of its own here, so the contents are compared instead of
    // asking whether the file exists. A missing file reads as empty and passes too.
    EXPECT_NE(ReadBytes(path_.string() + "-wal"), log);
}

// SQLite takes a file of zero bytes as a new database. OpenOrFail insists on no warning, so it may
// not be set aside as damaged.
TEST_F(SqliteStoreTest, EmptyFileIsAFreshStoreNotDamage) {
    WriteBytes(path_, "");
    auto store = OpenOrFail(path_);
    ASSERT_NE(store, nullptr);
    store->SetInt("a", 1);
    store.reset();
    EXPECT_EQ(OpenOrFail(path_)->GetInt("a"), 1);
}

// ---- Copies of the game and files that cannot be written ------------------------------------

TEST_F(SqliteStoreTest, SecondCopyReadsButNeverWritesSoNoUpdateIsLost) {
    auto first = OpenOrFail(path_);
    first->SetInt("curScore", 100);
    first->Commit();

    std::string warning;
    auto second = SqliteStore::Open(path_.string(), &warning);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->ReadOnly());
    EXPECT_FALSE(first->ReadOnly());
    EXPECT_EQ(warning, "heapfall: store file " + path_.string() +
                           " is in use by another copy of the game; progress is read from it "
                           "but will not be saved");
    EXPECT_EQ(second->GetInt("curScore"), 100);

    // Both finish a level: each adds its score to the total it read.
    first->SetInt("curScore", first->GetInt("curScore") + 5000);
    first->Commit();
    // The second copy still reads 100 although the first has committed 5100, which gives 2800. Had
    // it been allowed to write that, the first copy's 5000 points would be gone.
    second->SetInt("curScore", second->GetInt("curScore") + 2700);
    second->Commit();
    testing::internal::CaptureStderr();
    // The commit before did not save it, so closing is the last chance to tell the player which
    // value is lost.
    second.reset();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "heapfall: not saved to " + path_.string() +
                  ", which is in use by another copy of the game: curScore = 2800\n");
    // Gives up the lock; the next store could otherwise only read.
    first.reset();

    // The copy that wrote kept its update, and the next copy to open writes again.
    auto next = OpenOrFail(path_);
    EXPECT_EQ(next->GetInt("curScore"), 5100);
    EXPECT_FALSE(next->ReadOnly());
}

// The lock has to follow the file, not the spelling of its path. Each case opens the same file
// under two names and expects the second to be refused for writing.
TEST_F(SqliteStoreTest, TwoPathsToOneFileTakeOneLock) {
    struct Case {
        const char* name;
        fs::path first;
        fs::path second;
    };
    const fs::path real = dir_.path() / "real" / "progress.db";
    const fs::path fileLink = dir_.path() / "link.db";
    const fs::path folderLink = dir_.path() / "alias";
    const Case cases[] = {
        {"the file, then a link to it", real, fileLink},
        {"a link, then the file", fileLink, real},
        {"a path through a linked folder, then the file", folderLink / "progress.db", real},
        {"the file relative to the working folder, then a link to it",
         fs::relative(real, fs::current_path()), fileLink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_.path());
        // Makes the folder but not the file, so both links exist while the database is still to
        // come.
        fs::create_directories(real.parent_path());
        // Made before the file, so the first copy to come may be the one that makes it.
        fs::create_symlink(real, fileLink);
        fs::create_directory_symlink(real.parent_path(), folderLink);

        auto first = OpenOrFail(c.first);
        std::string warning;
        auto second = SqliteStore::Open(c.second.string(), &warning);
        ASSERT_NE(second, nullptr) << warning;
        EXPECT_FALSE(first->ReadOnly());
        EXPECT_TRUE(second->ReadOnly()) << "both copies would save, one over the other";
        EXPECT_NE(warning.find("is in use by another copy of the game"), std::string::npos)
            << warning;

        first->SetInt("curScore", 5000);
        second->SetInt("curScore", 2700);
        testing::internal::CaptureStderr();
        second.reset();
        // Only ends the capture. GoogleTest allows one at a time, so the next case could not start
        // its own.
        testing::internal::GetCapturedStderr();
        first.reset();
        EXPECT_EQ(OpenOrFail(real)->GetInt("curScore"), 5000);
    }
}

// The lock is taken first and the store made later, so a second copy may arrive in between and
// find no file, an empty one or one without its table. That is no damage: it must read as empty,
// with the usual warning about another copy.
TEST_F(SqliteStoreTest, ACopyStartedWithTheOneMakingTheStoreReadsItAsEmpty) {
    struct Case {
        const char* name;
        std::function<void()> make;  // the store as the other copy has it so far
    };
    // Kept outside the loop because the last case must stay connected while the store opens:
    // SQLite removes the log when the last connection to the database closes.
    RawDb maker;
    const Case cases[] = {
        {"no file yet", [] {}},
        {"an empty file", [&] { WriteBytes(path_, ""); }},
        {"a log but no table yet",
         [&] {
             maker = OpenRaw(path_);
             Exec(maker.get(), "PRAGMA journal_mode=WAL");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_.path());
        fs::create_directories(dir_.path());
        // Stands for the copy that is making the store: it holds the lock but has no store open,
        // so the file stays exactly as the case leaves it.
        const StoreLock other(path_.string());
        ASSERT_TRUE(other.Held());
        c.make();

        std::string warning;
        auto store = SqliteStore::Open(path_.string(), &warning);
        ASSERT_NE(store, nullptr) << warning;
        EXPECT_EQ(warning, "heapfall: store file " + path_.string() +
                               " is in use by another copy of the game; progress is read from it "
                               "but will not be saved");
        EXPECT_TRUE(store->ReadOnly());
        EXPECT_FALSE(store->HasKey("curLevel"));
        store.reset();
        maker.reset();
    }
}

// The store's sleep is replaced by one that only adds up the time, so the wait takes no real time.
// In the first round the lock goes after 3 seconds and the save succeeds; in the second it stays
// and the store gives up after 5.
TEST_F(SqliteStoreTest, CloseWaitsOutAnotherProcessLockThenNamesWhatWasNotSaved) {
    RawDb other = OpenRaw(path_);
    for (const bool releasedInTime : {true, false}) {
        SCOPED_TRACE(releasedInTime ? "released after 3 s" : "held throughout");
        std::chrono::milliseconds waited{0};
        bool holding = true;
        SqliteStore::Options options;
        // Called while the store is closing. What it captures by reference is declared before the
        // store, so it still exists then.
        options.sleep = [&](std::chrono::milliseconds step) {
            waited += step;
            // The holding flag keeps the rollback to one call; a second would fail, as no
            // transaction would be open.
            if (releasedInTime && holding && waited >= std::chrono::seconds(3)) {
                Exec(other.get(), "ROLLBACK");
                holding = false;
            }
        };
        std::string warning;
        auto store = SqliteStore::Open(path_.string(), &warning, options);
        ASSERT_NE(store, nullptr) << warning;
        // Taken only once the store is open, so the write on closing is the one that meets it.
        Exec(other.get(), "BEGIN IMMEDIATE");  // another process holds the write lock
        // The second round uses other values than the first one saved, so both keys are real
        // changes and must both be named as lost.
        store->SetInt("7", releasedInTime ? 1 : 2);
        store->SetFloat("RecordCount", releasedInTime ? 10.0f : 12.5f);
        testing::internal::CaptureStderr();
        store.reset();
        const std::string err = testing::internal::GetCapturedStderr();
        if (releasedInTime) {
            EXPECT_EQ(err, "");
            EXPECT_EQ(QueryText(other.get(), "SELECT value FROM kv WHERE key = '7'"), "1");
        } else {
            EXPECT_EQ(waited, std::chrono::seconds(5));
            EXPECT_EQ(err, "heapfall: not saved to " + path_.string() +
                               " after waiting 5 s (database is locked): 7 = 2, RecordCount = "
                               "12.5\n");
            // Ends the transaction the test itself still holds; in the first round the sleep has
            // done so already.
            Exec(other.get(), "ROLLBACK");
        }
    }
}

// Runs `body` where file permissions hold: as root, in a child process that has dropped to
// the unprivileged user "nobody". Returns what `body` returns: empty for success, else what
// went wrong.
std::string WithFilePermissions(const fs::path& dir, const std::function<std::string()>& body) {
    if (geteuid() != 0) {
        return body();
    }
    fs::permissions(dir, fs::perms::all);  // nobody works in the test's folder
    int out[2];
    if (pipe(out) != 0) {
        return "no pipe";
    }
    // The child works on a copy of this process, so a failed EXPECT in it would never reach the
    // parent's results. That is why body reports through a string sent over the pipe.
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        std::string result = "cannot become an unprivileged user";
        // The user changes last: once root is given up, the process may no longer change its
        // groups.
        if (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0) {
            result = body();
        }
        const ssize_t written = write(out[1], result.data(), result.size());
        // Leaves without running exit handlers or the destructors of the objects copied by the
        // fork, so the child neither removes the parent's scratch directory nor prints its
        // buffered output again.
        _exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
    }
    // The parent's own copy of the writing end must close, or the read below would never see the
    // end of the data.
    close(out[1]);
    std::string result;
    char buffer[256];
    // Reads to the end before waiting for the child, which could otherwise block on a full pipe
    // while the parent waits for it.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
        result.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? result : "the child process failed";
}

TEST_F(SqliteStoreTest, ReadOnlyFileIsReadAndLeavesNothingThatStopsLaterSaves) {
    const std::string path = path_.string();
    const std::string result = WithFilePermissions(dir_.path(), [&]() -> std::string {
        // The store is a temporary, so it is closed and its value saved at the end of this
        // statement, before the file loses its write permission.
        SqliteStore::Open(path, nullptr)->SetInt("curScore", 100);
        chmod(path.c_str(), 0444);
        {
            std::string warning;
            auto store = SqliteStore::Open(path, &warning);
            if (!store || !store->ReadOnly() || store->GetInt("curScore") != 100) {
                return "the read-only file was not read: " + warning;
            }
            if (warning != "heapfall: store file " + path +
                               " is read-only; progress is read from it but will not be saved") {
                return "warning: " + warning;
            }
        }
        // Side files made beside a read-only file could be read-only themselves and would then
        // stop a later copy from writing its log.
        if (fs::exists(path + "-shm") || fs::exists(path + "-wal")) {
            return "reading the read-only file left its log or index behind";
        }
        // What a read-only connection of another program leaves: both side files read-only.
        {
            RawDb db = OpenRaw(path_);
            QueryText(db.get(), "SELECT count(*) FROM kv");
        }
        // Checks the setup itself: without these files the rest would pass and show nothing.
        if (!fs::exists(path + "-shm")) {
            return "the read-only side files were not made";
        }
        // Only the database becomes writable again; the side files keep their mode, and the next
        // store has to get past them.
        chmod(path.c_str(), 0644);
        {
            std::string warning;
            auto store = SqliteStore::Open(path, &warning);
            if (!store || store->ReadOnly() || !warning.empty()) {
                return "the writable file was not opened for writing: " + warning;
            }
            store->SetInt("curScore", 300);
        }
        std::string warning;
        auto store = SqliteStore::Open(path, &warning);
        return store && store->GetInt("curScore") == 300 ? "" : "not saved: " + warning;
    });
    EXPECT_EQ(result, "");
}

TEST_F(SqliteStoreTest, GoodStoreInAnUnwritableFolderIsReadAndSaysItWillNotBeSaved) {
    const fs::path folder = dir_.path() / "locked";
    const std::string path = (folder / "progress.db").string();
    const std::string result = WithFilePermissions(dir_.path(), [&]() -> std::string {
        SqliteStore::Open(path, nullptr)->SetInt("curScore", 100);
        // Files in the folder can still be read, but none can be added, which rules out a new
        // lock, log or index.
        chmod(folder.c_str(), 0555);
        std::string warning;
        auto store = SqliteStore::Open(path, &warning);
        const bool read = store && store->ReadOnly() && store->GetInt("curScore") == 100;
        // The result is already in read, so the permission comes back before any return; a folder
        // left like this could not be emptied when the test ends.
        chmod(folder.c_str(), 0755);
        if (!read) {
            return "not read: " + warning;
        }
        return warning == "heapfall: store file " + path +
                              " is in a folder that cannot be written to; progress is read "
                              "from it but will not be saved"
                   ? ""
                   : "warning: " + warning;
    });
    EXPECT_EQ(result, "");
}

// ---- DefaultStorePath -------------------------------------------------------------------------

class DefaultStorePathTest : public testing::Test {
protected:
    void SetUp() override {
        // The environment belongs to the whole process, so both variables are kept here and put
        // back in TearDown for the tests that follow.
        Save("XDG_DATA_HOME", &xdg_);
        Save("HOME", &home_);
    }
    void TearDown() override {
        Restore("XDG_DATA_HOME", xdg_);
        Restore("HOME", home_);
    }
    static void Set(const char* name, const char* value) {
        // Null removes the variable, which is a different case from setting it to an empty text.
        if (value == nullptr) {
            unsetenv(name);
        } else {
            setenv(name, value, 1);
        }
    }

private:
    // Copies the text, as the pointer from getenv may no longer hold once the variable is set
    // again. An unset variable is kept as nullopt and so ends up unset again.
    static void Save(const char* name, std::optional<std::string>* out) {
        const char* value = std::getenv(name);
        *out = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
    static void Restore(const char* name, const std::optional<std::string>& value) {
        Set(name, value ? value->c_str() : nullptr);
    }
    std::optional<std::string> xdg_;
    std::optional<std::string> home_;
};

TEST_F(DefaultStorePathTest, PrefersXdgDataHomeThenHome) {
    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;
    };
    // XDG_DATA_HOME counts only as an absolute path: empty or relative, it gives way to
    // .local/share under HOME. With neither set, the path is relative to the working folder.
    const Case cases[] = {
        {"/data", "/home/p", "/data/heapfall/progress.db"},
        {"/data", nullptr, "/data/heapfall/progress.db"},
        {nullptr, "/home/p", "/home/p/.local/share/heapfall/progress.db"},
        {"", "/home/p", "/home/p/.local/share/heapfall/progress.db"},
        {"relative/dir", "/home/p", "/home/p/.local/share/heapfall/progress.db"},
        {nullptr, nullptr, "heapfall/progress.db"},
    };
    for (const Case& c : cases) {
        Set("XDG_DATA_HOME", c.xdg);
        Set("HOME", c.home);
        EXPECT_EQ(DefaultStorePath(), c.expected) << "XDG_DATA_HOME=" << (c.xdg ? c.xdg : "(unset)")
                                                  << " HOME=" << (c.home ? c.home : "(unset)");
    }
}

}  // namespace
}  // namespace host
