#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/analytics/AnalyticsRecord.h"
#include "host/store/FilePaths.h"
#include "host/store/SqliteFile.h"

namespace host {

// The analytics records waiting to be sent, oldest first, in an SQLite file of their own (WAL,
// synchronous=NORMAL, so a killed process loses nothing it committed). It also keeps the
// install id, made once per file, and how many records the cap has dropped over the file's
// life. Only bound parameters reach SQL. Not thread-safe: one thread owns it.
class AnalyticsQueue {
    struct PassKey {
        explicit PassKey() = default;
    };

public:
    static constexpr size_t kDefaultCapacity = 10000;

    // Opens or creates the queue at `path` (":memory:" for one that lives as long as the
    // process). A file that is not a queue of ours is set aside like the store's, and `*warning`
    // says so; it is also set, and null returned, when the file cannot be opened at all.
    static std::unique_ptr<AnalyticsQueue> Open(const std::string& path, size_t capacity,
                                                std::string* warning);

    AnalyticsQueue(PassKey, std::string path, size_t capacity);
    AnalyticsQueue(const AnalyticsQueue&) = delete;
    AnalyticsQueue& operator=(const AnalyticsQueue&) = delete;

    enum class PushResult { kQueued, kBusy, kFailed };

    // Appends the record; when the queue is full the oldest go first, and the count of dropped
    // records grows by them and by `droppedElsewhere` (records lost before they reached the
    // queue). Sets the record's seq and droppedRecords. kBusy: another process holds the file's
    // write lock past the busy timeout; nothing changed.
    PushResult Push(AnalyticsRecord& record, int64_t droppedElsewhere = 0);

    // Up to `limit` of the oldest records, in order, leaving out the seqs in `skip`.
    std::vector<AnalyticsRecord> Oldest(size_t limit, const std::vector<int64_t>& skip = {});

    // Removes the listed records (delivered, or given up). False when the file refused it; the
    // records then stay and go again.
    bool Remove(const std::vector<int64_t>& seqs);

    // Counts the records again when another process (another copy of the game) changed the
    // file since the last look; a look that finds no change costs one pragma and a stat. When
    // the file at the path is no longer the one open (deleted, or replaced by a sync tool or a
    // restored backup), the queue moves to the file there, or makes it again, with the records
    // the old one still held (one line on stderr says so); while it cannot, it keeps to the
    // old one and tries again at the next look.
    void Refresh();
    // Changes when the queue moves to another file: seqs taken before then name nothing there.
    uint64_t Generation() const { return _generation; }

    size_t Count() const { return _count; }
    int64_t Dropped() const { return _dropped; }
    const std::string& InstallId() const { return _installId; }
    const std::string& path() const { return _path; }

    // How long a write waits for another process's lock.
    void SetBusyTimeout(int milliseconds);

private:
    using OpenResult = sqlite::OpenResult;

    OpenResult Init(std::string* error);
    void RememberFile();
    // Moves to the file now at the path, taking `held` (this queue's records) along.
    void FollowFile();
    bool TakeIn(const std::vector<AnalyticsRecord>& held, const std::string& installId,
                int64_t dropped);
    void Swap(AnalyticsQueue& other) noexcept;
    OpenResult LoadMeta(std::string* error);
    bool RunStatement(sqlite::StmtPtr& stmt, int* rc);
    PushResult Finish(int rc);

    std::string _path;
    size_t _capacity;
    sqlite::DbPtr _db;  // declared before the statements so they are finalised first
    sqlite::StmtPtr _begin;
    sqlite::StmtPtr _commit;
    sqlite::StmtPtr _rollback;
    sqlite::StmtPtr _insert;
    sqlite::StmtPtr _dropOldest;
    sqlite::StmtPtr _setDropped;
    sqlite::StmtPtr _select;
    sqlite::StmtPtr _delete;
    sqlite::StmtPtr _dataVersion;
    sqlite::StmtPtr _countRecords;
    int64_t _seenVersion = 0;
    std::optional<FileId> _file;  // the file open, and its log and index
    std::optional<FileId> _log;
    std::optional<FileId> _index;
    uint64_t _generation = 0;
    std::optional<int> _busyTimeout;  // as set, for the next file too
    bool _warnedFollow = false;
    std::string _installId;
    int64_t _dropped = 0;
    size_t _count = 0;
};

}  // namespace host
