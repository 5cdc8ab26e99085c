/*
 * Holds analytics records in an SQLite file until a caller removes them by `seq`, dropping the
 * oldest once a cap is reached and counting the losses. Open must come first: it runs Init, which
 * prepares the statements the other methods share and loads the install id, the dropped total and
 * the record count. Push then starts with Refresh, which notices writes by other connections and,
 * through FollowFile, a file deleted or replaced at the path. Oldest reads records and Remove
 * deletes them by the seqs it gave. Writes of several steps run in one transaction, and a failed
 * one ends in Finish, so the cached counts change only after the file has.
 */
#include "host/analytics/AnalyticsQueue.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "host/Log.h"
#include "host/analytics/OtlpLogs.h"

namespace host {

namespace {

using sqlite::OpenResult;

// `value` has no declared type, so the text of the install id and the integer of the dropped count
// are both stored as they are.
constexpr const char* kCreateMeta =
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY NOT NULL, value NOT NULL)";
// AUTOINCREMENT keeps a deleted record's seq from being given out again, so a late Remove cannot
// hit a newer record. It also makes SQLite keep the sqlite_sequence table that LoadMeta reads.
constexpr const char* kCreateRecords =
    "CREATE TABLE IF NOT EXISTS records(seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL, "
    "time INTEGER NOT NULL, session TEXT NOT NULL, version TEXT NOT NULL, dropped INTEGER NOT "
    "NULL, event TEXT NOT NULL, arguments TEXT NOT NULL)";

// Must name the same columns as the two CREATE statements above, with the flag set on their
// primary keys: Init hands these shapes to OpenChecked before it creates any table.
const std::vector<sqlite::TableShape>& Tables() {
    static const std::vector<sqlite::TableShape> tables = {
        {"meta", {{"key", true}, {"value", false}}},
        {"records",
         {{"seq", true},
          {"id", false},
          {"time", false},
          {"session", false},
          {"version", false},
          {"dropped", false},
          {"event", false},
          {"arguments", false}}},
    };
    return tables;
}

std::string Text(sqlite3_stmt* stmt, int column) {
    // The text is fetched before its length because fetching may convert the value, and the length
    // must be that of the converted text. A NULL column comes back as an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    const int length = sqlite3_column_bytes(stmt, column);
    return text != nullptr ? std::string(text, static_cast<size_t>(length)) : std::string();
}

void BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text during the call. Callers pass temporaries, such
    // as the encoded arguments, that are gone before the statement runs.
    sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// A record's fields from its id to its arguments, in that order, from parameter `first` on.
void BindFields(sqlite3_stmt* stmt, int first, const AnalyticsRecord& record) {
    // Takes seven parameters, `first` to `first + 6`. Push starts at 1; TakeIn starts at 2,
    // because its statement has the seq as ?1. The order must match the column lists of both
    // INSERT statements.
    BindText(stmt, first, record.id);
    sqlite3_bind_int64(stmt, first + 1, record.timeUnixNano);
    BindText(stmt, first + 2, record.sessionId);
    BindText(stmt, first + 3, record.version);
    sqlite3_bind_int64(stmt, first + 4, record.droppedRecords);
    BindText(stmt, first + 5, record.event.name);
    BindText(stmt, first + 6, otlp::EncodeArguments(record.event.arguments));
}

constexpr sqlite3_int64 kLastUsableSeq = sqlite3_int64{1} << 62;

// More than any queue holds: every record.
constexpr size_t kEvery = std::numeric_limits<int32_t>::max();

// Extended result codes carry the primary code in their low byte: SQLITE_BUSY_SNAPSHOT is 517, and
// 517 & 0xff is 5, SQLITE_BUSY.
bool IsBusy(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

}  // namespace

// A capacity of 0 becomes 1, so there is room for the record being pushed. The file is not touched
// until Init.
AnalyticsQueue::AnalyticsQueue(PassKey, std::string path, size_t capacity)
    : _path(std::move(path)), _capacity(std::max<size_t>(capacity, 1)) {}

// Returns null when no queue could be opened. Each attempt builds a new object, so nothing left by
// a failed Init carries over into another try.
std::unique_ptr<AnalyticsQueue> AnalyticsQueue::Open(const std::string& path, size_t capacity,
                                                     std::string* warning) {
    std::unique_ptr<AnalyticsQueue> queue;
    const bool opened = sqlite::OpenSettingAside(
        path, {"analytics queue", "analytics will be kept in memory only"},
        [&](std::string* error) {
            queue = std::make_unique<AnalyticsQueue>(PassKey{}, path, capacity);
            return queue->Init(error);
        },
        [&] { queue.reset(); }, warning);
    if (!opened) {
        queue.reset();
    }
    // The file's identity is taken only now, when the file that will be used is surely in place.
    if (queue != nullptr) {
        queue->RememberFile();
    }
    return queue;
}

void AnalyticsQueue::RememberFile() {
    // An in-memory queue leaves `_file` unset, which keeps Refresh from ever looking for a
    // replaced file.
    if (_path == sqlite::kInMemoryPath) {
        return;
    }
    _file = FileIdOf(_path);
    // SQLite names the log and its index after the file with its links followed.
    const std::string real = RealPath(_path);
    _log = FileIdOf(real + "-wal");
    _index = FileIdOf(real + "-shm");
}

// Moves the queue to whatever is at the path now, making a file if there is none. The old
// connection still reads the lost file, so its records are copied from there before the two queues
// swap contents. If a step fails the old connection stays in use, and as `_file` still differs
// from the path, the next Refresh tries again.
void AnalyticsQueue::FollowFile() {
    const bool deleted = !FileIdOf(_path);
    // SQLite would take a log of this file left at the path for the next file's own.
    const std::string real = RealPath(_path);
    std::error_code ec;
    // Only a log with the remembered identity is removed; one that came with a new file at the
    // path is left to it.
    if (_log && FileIdOf(real + "-wal") == _log) {
        std::filesystem::remove(real + "-wal", ec);
    }
    if (_index && FileIdOf(real + "-shm") == _index) {
        std::filesystem::remove(real + "-shm", ec);
    }
    std::string warning;
    std::unique_ptr<AnalyticsQueue> there = Open(_path, _capacity, &warning);
    const std::vector<AnalyticsRecord> held =
        there ? Oldest(kEvery) : std::vector<AnalyticsRecord>();
    // The warning is given once per loss, not at each retry; the flag is cleared after a
    // successful move.
    if (there == nullptr || !there->TakeIn(held, _installId, _dropped)) {
        if (!_warnedFollow) {
            _warnedFollow = true;
            WarnLog("heapfall: analytics queue " + _path +
                    " went while the game ran and cannot be made again; its records are kept "
                    "in memory until it can be");
        }
        return;
    }
    // Closing the old file must leave the log and index at the path alone: they are the new
    // file's now.
    int persist = 1;
    sqlite3_file_control(_db.get(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    // From here on `there` holds the old connection and its statements, and the reset below closes
    // them.
    Swap(*there);
    there.reset();
    // A busy timeout belongs to one connection, so the value set on the old one has to be set
    // again on the new.
    if (_busyTimeout) {
        sqlite3_busy_timeout(_db.get(), *_busyTimeout);
    }
    // TakeIn may have given records new seqs, so a seq read before this point may name another
    // record now. The generation tells the two apart.
    ++_generation;
    _warnedFollow = false;
    const std::string records = std::to_string(held.size()) +
                                (held.size() == 1 ? " record" : " records") + " still to send";
    WarnLog("heapfall: analytics queue " + _path +
            (deleted ? " was deleted while the game ran; made it again with the " + records
                     : " was replaced while the game ran; moved the " + records +
                           " into the file there now"));
    if (!warning.empty()) {
        WarnLog(warning);  // the file there was not a queue, and was set aside
    }
}

// In one transaction: the records this file lacks (by id: another copy of the game may have
// brought them first), at their own seqs where those are free, and the install id and the count
// of dropped records go on.
bool AnalyticsQueue::TakeIn(const std::vector<AnalyticsRecord>& held, const std::string& installId,
                            int64_t dropped) {
    // `this` is the queue just opened at the path, while `held` comes from the old one.
    std::unordered_set<std::string> here;
    for (const AnalyticsRecord& record : Oldest(kEvery)) {
        here.insert(record.id);
    }
    sqlite3* db = _db.get();
    std::string error;
    // The dropped count becomes the larger of the two, not their sum: 3 in the file and 5 brought
    // along give 5.
    sqlite::StmtPtr keep, setId, setDropped;
    if (!sqlite::Prepare(db,
                         "INSERT INTO records(seq, id, time, session, version, dropped, event, "
                         "arguments) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                         &keep, &error) ||
        !sqlite::Prepare(db, "UPDATE meta SET value = ?1 WHERE key = 'install_id'", &setId,
                         &error) ||
        !sqlite::Prepare(db, "UPDATE meta SET value = max(value, ?1) WHERE key = 'dropped'",
                         &setDropped, &error)) {
        return false;
    }
    int rc = SQLITE_OK;
    if (!RunStatement(_begin, &rc)) {
        Finish(rc);
        return false;
    }
    for (const AnalyticsRecord& record : held) {
        if (here.count(record.id) != 0) {
            continue;
        }
        sqlite3_stmt* insert = keep.get();
        sqlite3_bind_int64(insert, 1, record.seq);
        BindFields(insert, 2, record);
        // A failed constraint undoes only that INSERT and leaves the transaction open, so a second
        // try is possible. Resetting keeps the other bindings, and a null seq makes SQLite choose
        // one: if 7 is taken and the highest ever used is 9, the record gets 10. Any other error,
        // or a second failure, rolls back the whole move.
        if (!RunStatement(keep, &rc)) {
            // Its seq is another record's there: it takes the next.
            sqlite3_bind_null(insert, 1);
            if ((rc & 0xff) != SQLITE_CONSTRAINT || !RunStatement(keep, &rc)) {
                Finish(rc);
                return false;
            }
        }
    }
    // The old file's install id replaces the one Init made or found, so the id stays the same
    // across the move.
    BindText(setId.get(), 1, installId);
    sqlite3_bind_int64(setDropped.get(), 1, dropped);
    if (!RunStatement(setId, &rc) || !RunStatement(setDropped, &rc) ||
        !RunStatement(_commit, &rc)) {
        Finish(rc);
        return false;
    }
    _installId = installId;
    _dropped = std::max(_dropped, dropped);
    // Counted afresh, because some of `held` may have been skipped as already there.
    if (sqlite3_step(_countRecords.get()) == SQLITE_ROW) {
        _count = static_cast<size_t>(
            std::max<sqlite3_int64>(sqlite3_column_int64(_countRecords.get(), 0), 0));
    }
    sqlite3_reset(_countRecords.get());
    return true;
}

// Statements belong to the connection they were prepared on, so they must move together with
// `_db`; a new statement member has to be added to this list. The path, capacity, busy timeout,
// generation and warning flag stay, as they belong to the queue object rather than to the file.
void AnalyticsQueue::Swap(AnalyticsQueue& other) noexcept {
    std::swap(_db, other._db);
    for (auto member :
         {&AnalyticsQueue::_begin, &AnalyticsQueue::_commit, &AnalyticsQueue::_rollback,
          &AnalyticsQueue::_insert, &AnalyticsQueue::_dropOldest, &AnalyticsQueue::_setDropped,
          &AnalyticsQueue::_select, &AnalyticsQueue::_delete, &AnalyticsQueue::_dataVersion,
          &AnalyticsQueue::_countRecords}) {
        std::swap(this->*member, other.*member);
    }
    std::swap(_seenVersion, other._seenVersion);
    std::swap(_installId, other._installId);
    std::swap(_dropped, other._dropped);
    std::swap(_count, other._count);
    std::swap(_file, other._file);
    std::swap(_log, other._log);
    std::swap(_index, other._index);
}

OpenResult AnalyticsQueue::Init(std::string* error) {
    if (const OpenResult opened = sqlite::OpenChecked(_path, Tables(), &_db, error);
        opened != OpenResult::kOk) {
        return opened;
    }
    // The tables must exist before the statements below are prepared, since SQLite resolves table
    // names while preparing. In WAL mode readers do not block the writer, and NORMAL may lose the
    // latest commits on a power cut but does not corrupt the file.
    for (const char* sql :
         {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", kCreateMeta, kCreateRecords}) {
        if (const OpenResult ran = sqlite::Run(_db.get(), sql, error); ran != OpenResult::kOk) {
            return ran;
        }
    }
    sqlite3* db = _db.get();
    // BEGIN IMMEDIATE takes the write lock at once, so a competing writer shows up as busy at the
    // start and not halfway through a transaction.
    const bool prepared =
        sqlite::Prepare(db, "BEGIN IMMEDIATE", &_begin, error) &&
        sqlite::Prepare(db, "COMMIT", &_commit, error) &&
        sqlite::Prepare(db, "ROLLBACK", &_rollback, error) &&
        sqlite::Prepare(db,
                        "INSERT INTO records(id, time, session, version, dropped, event, "
                        "arguments) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                        &_insert, error) &&
        sqlite::Prepare(db,
                        "DELETE FROM records WHERE seq IN "
                        "(SELECT seq FROM records ORDER BY seq LIMIT ?1)",
                        &_dropOldest, error) &&
        sqlite::Prepare(db, "UPDATE meta SET value = value + ?1 WHERE key = 'dropped'",
                        &_setDropped, error) &&
        sqlite::Prepare(db,
                        "SELECT seq, id, time, session, version, dropped, event, arguments "
                        "FROM records ORDER BY seq LIMIT ?1",
                        &_select, error) &&
        sqlite::Prepare(db, "DELETE FROM records WHERE seq = ?1", &_delete, error) &&
        sqlite::Prepare(db, "PRAGMA data_version", &_dataVersion, error) &&
        sqlite::Prepare(db, "SELECT count(*) FROM records", &_countRecords, error);
    if (!prepared) {
        return OpenResult::kFailed;
    }
    const OpenResult loaded = LoadMeta(error);
    // `_file` is still unset at this point, so this Refresh cannot go into FollowFile, which would
    // open another queue from inside Open.
    if (loaded == OpenResult::kOk) {
        Refresh();  // the version to compare later looks with
    }
    return loaded;
}

OpenResult AnalyticsQueue::LoadMeta(std::string* error) {
    sqlite3* db = _db.get();
    // Made once per file; OR IGNORE keeps the one another process may have written first.
    sqlite::StmtPtr makeId;
    if (!sqlite::Prepare(db,
                         "INSERT OR IGNORE INTO meta(key, value) VALUES('install_id', ?1), "
                         "('dropped', 0)",
                         &makeId, error)) {
        return OpenResult::kFailed;
    }
    // This id is only a candidate: if the file already has one it is ignored, and the id in force
    // is read back below.
    BindText(makeId.get(), 1, RandomId());
    int rc = sqlite3_step(makeId.get());
    if (rc != SQLITE_DONE) {
        return sqlite::Failure(db, rc, error);
    }

    // One SELECT reads all four values from the same state of the file and yields one row even if
    // some are missing. A file that never held a record has no row in sqlite_sequence; that NULL
    // reads as 0.
    sqlite::StmtPtr read;
    if (!sqlite::Prepare(db,
                         "SELECT (SELECT value FROM meta WHERE key = 'install_id'), "
                         "(SELECT value FROM meta WHERE key = 'dropped'), "
                         "(SELECT count(*) FROM records), "
                         "(SELECT seq FROM sqlite_sequence WHERE name = 'records')",
                         &read, error)) {
        return OpenResult::kFailed;
    }
    rc = sqlite3_step(read.get());
    if (rc != SQLITE_ROW) {
        return sqlite::Failure(db, rc, error);
    }
    _installId = Text(read.get(), 0);
    _dropped = sqlite3_column_int64(read.get(), 1);
    _count = static_cast<size_t>(std::max<sqlite3_int64>(sqlite3_column_int64(read.get(), 2), 0));
    if (_installId.empty()) {
        *error = "unexpected install id";
        return OpenResult::kDamaged;
    }
    // Past this the counter cannot come from use (a billion records a second for a century);
    // at its end every write would fail, and the records with it.
    if (sqlite3_column_int64(read.get(), 3) > kLastUsableSeq) {
        *error = "record counter at its end";
        return OpenResult::kDamaged;
    }
    return OpenResult::kOk;
}

// The file is checked first, so that the version and count come from the one in use.
// `data_version` changes only when another connection commits; this queue's own writes leave it
// alone, which is why Push and Remove adjust `_count` themselves.
void AnalyticsQueue::Refresh() {
    if (_file && FileIdOf(_path) != _file) {
        FollowFile();
    }
    if (sqlite3_step(_dataVersion.get()) == SQLITE_ROW) {
        const int64_t version = sqlite3_column_int64(_dataVersion.get(), 0);
        // The version is remembered only together with a successful count, so a failed count is
        // tried again at the next look.
        if (version != _seenVersion && sqlite3_step(_countRecords.get()) == SQLITE_ROW) {
            _seenVersion = version;
            _count = static_cast<size_t>(
                std::max<sqlite3_int64>(sqlite3_column_int64(_countRecords.get(), 0), 0));
        }
        // An unreset statement would keep its read open and hold this connection to an old state
        // of the file.
        sqlite3_reset(_countRecords.get());
    }
    sqlite3_reset(_dataVersion.get());
}

void AnalyticsQueue::SetBusyTimeout(int milliseconds) {
    // Kept so that FollowFile can apply it to the next connection.
    _busyTimeout = milliseconds;
    sqlite3_busy_timeout(_db.get(), milliseconds);
}

// Runs a statement that returns no rows and resets it; false with `*rc` set on failure.
bool AnalyticsQueue::RunStatement(sqlite::StmtPtr& stmt, int* rc) {
    *rc = sqlite3_step(stmt.get());
    // Resetting releases the statement's locks and allows new bindings, but keeps the old ones,
    // which TakeIn's second try relies on.
    sqlite3_reset(stmt.get());
    return *rc == SQLITE_DONE;
}

AnalyticsQueue::PushResult AnalyticsQueue::Finish(int rc) {
    // Autocommit is off only inside a transaction. A failed BEGIN opened none, and SQLite rolls
    // back by itself on some errors, so a ROLLBACK is not always due. Its result is kept apart so
    // that `rc` still tells why the write failed.
    if (!sqlite3_get_autocommit(_db.get())) {
        int ignored = 0;
        RunStatement(_rollback, &ignored);
    }
    return IsBusy(rc) ? PushResult::kBusy : PushResult::kFailed;
}

AnalyticsQueue::PushResult AnalyticsQueue::Push(AnalyticsRecord& record, int64_t droppedElsewhere) {
    Refresh();  // the cap counts what other copies queued too
    // With a capacity of 100, 100 queued records give 1 to drop and 103 give 4. The comparison
    // comes first because the unsigned subtraction would wrap below zero.
    const size_t over = _count + 1 > _capacity ? _count + 1 - _capacity : 0;
    const int64_t newlyDropped =
        static_cast<int64_t>(over) + std::max<int64_t>(droppedElsewhere, 0);
    const bool dropping = newlyDropped > 0;
    int rc = SQLITE_OK;
    size_t removed = 0;

    // A lone INSERT is a transaction of its own. When records are dropped, the deletion, the new
    // total and the INSERT must succeed or fail together.
    if (dropping) {
        if (!RunStatement(_begin, &rc)) {
            return Finish(rc);
        }
        if (over > 0) {
            sqlite3_bind_int64(_dropOldest.get(), 1, static_cast<sqlite3_int64>(over));
            if (!RunStatement(_dropOldest, &rc)) {
                return Finish(rc);
            }
            removed = static_cast<size_t>(sqlite3_changes(_db.get()));
        }
        sqlite3_bind_int64(_setDropped.get(), 1, newlyDropped);
        if (!RunStatement(_setDropped, &rc)) {
            return Finish(rc);
        }
    }

    // Each record carries the running total, not just this call's losses: 5 dropped earlier and 3
    // now give 8.
    record.droppedRecords = _dropped + newlyDropped;
    sqlite3_stmt* insert = _insert.get();
    BindFields(insert, 1, record);
    const bool inserted = RunStatement(_insert, &rc);
    // Frees the copies of the record's text that the statement would otherwise hold until the next
    // Push.
    sqlite3_clear_bindings(insert);
    if (!inserted || (dropping && !RunStatement(_commit, &rc))) {
        return Finish(rc);
    }
    // `seq` is an INTEGER PRIMARY KEY and therefore the rowid, so this is the new record's seq.
    record.seq = sqlite3_last_insert_rowid(_db.get());
    _dropped = record.droppedRecords;
    // A full queue of 100 that dropped 1 stays at 100. The minimum keeps the unsigned count from
    // wrapping.
    _count = _count + 1 - std::min(removed, _count);
    return PushResult::kQueued;
}

// Does not call Refresh, so FollowFile can use it to read the old connection. A read error ends
// the list early, just as the last row does.
std::vector<AnalyticsRecord> AnalyticsQueue::Oldest(size_t limit,
                                                    const std::vector<int64_t>& skip) {
    std::vector<AnalyticsRecord> records;
    sqlite3_stmt* select = _select.get();
    // At most `skip.size()` rows are passed over, so this many suffice: with limit 2, skip {4} and
    // seqs 4, 5, 6, three rows are asked for and 5 and 6 returned.
    sqlite3_bind_int64(select, 1, static_cast<sqlite3_int64>(limit + skip.size()));
    while (records.size() < limit && sqlite3_step(select) == SQLITE_ROW) {
        const int64_t seq = sqlite3_column_int64(select, 0);
        if (std::find(skip.begin(), skip.end(), seq) != skip.end()) {
            continue;
        }
        AnalyticsRecord record;
        record.seq = seq;
        record.id = Text(select, 1);
        record.timeUnixNano = sqlite3_column_int64(select, 2);
        record.sessionId = Text(select, 3);
        record.version = Text(select, 4);
        record.droppedRecords = sqlite3_column_int64(select, 5);
        record.event.name = Text(select, 6);
        // Arguments that do not read back are sent without them rather than held for ever.
        record.event.arguments =
            otlp::DecodeArguments(Text(select, 7)).value_or(std::vector<AnalyticsArgument>{});
        records.push_back(std::move(record));
    }
    // The loop may stop before the last row, so the reset is what ends the read.
    sqlite3_reset(select);
    return records;
}

// Deletes all the seqs or, on failure, none. A seq that is already gone changes no row and is no
// error. Refresh is not called, since it could move the queue to another file, where these seqs
// may name other records.
bool AnalyticsQueue::Remove(const std::vector<int64_t>& seqs) {
    if (seqs.empty()) {
        return true;
    }
    int rc = SQLITE_OK;
    if (!RunStatement(_begin, &rc)) {
        Finish(rc);
        return false;
    }
    size_t removed = 0;
    for (const int64_t seq : seqs) {
        sqlite3_bind_int64(_delete.get(), 1, seq);
        if (!RunStatement(_delete, &rc)) {
            Finish(rc);
            return false;
        }
        removed += static_cast<size_t>(sqlite3_changes(_db.get()));
    }
    if (!RunStatement(_commit, &rc)) {
        Finish(rc);
        return false;
    }
    // Only rows really deleted are taken off, and only after the commit.
    _count -= std::min(removed, _count);
    return true;
}

}  // namespace host
