#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "host/store/FilePaths.h"
#include "host/store/MemoryStore.h"
#include "host/store/SqliteFile.h"
#include "host/store/Store.h"
#include "host/store/StoreLock.h"

namespace host {

// A store kept in an SQLite file. Everything is read into memory at open, so reads never touch
// the disk; writes only mark keys dirty, and Commit() writes the dirty keys in one transaction.
//
// One copy of the game writes a store file at a time: the first to open it holds its StoreLock
// until it closes. Another copy, like a store whose file or folder cannot
// be written, reads the progress but never writes it, so no copy overwrites what another saved.
class SqliteStore final : public Store {
    struct PassKey {
        explicit PassKey() = default;
    };

public:
    struct Options {
        // How long closing waits for another process's write lock before giving up.
        std::chrono::milliseconds patienceAtClose{5000};
        // How the store waits while the file is locked (tests pass one that takes no time).
        std::function<void(std::chrono::milliseconds)> sleep;
    };

    // Opens or creates the store at `path` (":memory:" for a throwaway in-memory database),
    // creating its parent directory if missing. A file that is not a database of ours is moved
    // aside to "<path>.damaged-<unix time>" and a fresh one started in its place. Sets
    // `*warning` (if given) to one line for the player when that happens, when the store can be
    // read but not written, or when it cannot be opened at all; it is cleared otherwise.
    // Returns null when the store cannot be opened; the caller then plays on with the in-memory
    // store.
    static std::unique_ptr<SqliteStore> Open(const std::string& path, std::string* warning,
                                             Options options);
    static std::unique_ptr<SqliteStore> Open(const std::string& path, std::string* warning);

    explicit SqliteStore(PassKey, std::string path, Options options);
    // Commits pending writes, waiting up to Options::patienceAtClose for a lock another process
    // holds; what still cannot be written is named in one line on stderr.
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    bool HasKey(std::string_view key) const override;
    int32_t GetInt(std::string_view key) const override;
    void SetInt(std::string_view key, int32_t value) override;
    float GetFloat(std::string_view key) const override;
    void SetFloat(std::string_view key, float value) override;
    // A failed commit keeps the dirty keys for the next one and reports on stderr the first
    // time only, so a full disk does not flood the log every frame.
    void Commit() override;

    const std::string& path() const { return path_; }
    // Read at open but never written: another copy of the game writes it, or it cannot be.
    bool ReadOnly() const { return !readOnlyReason_.empty(); }

private:
    using DbPtr = sqlite::DbPtr;
    using StmtPtr = sqlite::StmtPtr;
    using OpenResult = sqlite::OpenResult;

    OpenResult Init(std::string* error);
    void RememberFile();
    // Whether the file open is still the one at the path; when it is not (deleted, or replaced
    // by a sync tool or a restored backup) the file at the path is opened, or made, and every
    // value this copy holds is marked for writing to it. False while no file can be written.
    bool EnsureFile();
    void CloseFile();
    OpenResult InitReadOnly(std::string* error);
    OpenResult Load(std::string* error);
    bool Prepare(const char* sql, StmtPtr* stmt, std::string* error);
    bool TryCommit(std::string* error);
    void Write(std::string_view key, MemoryStore::Value value);
    void SetPatience(std::chrono::milliseconds patience);
    static int WaitWhileBusy(void* self, int attempts);
    std::string DirtyValues() const;

    std::string path_;
    Options options_;
    std::chrono::milliseconds patience_{0};
    std::unique_ptr<StoreLock> lock_;  // held while open; let go by the destructor
    std::string readOnlyReason_;
    std::optional<FileId> file_;  // the file open, and its log
    std::optional<FileId> log_;
    std::string reopenError_;  // why the file at the path could not be opened again
    // Declared before the statements so they are finalised before the database closes.
    DbPtr db_;
    StmtPtr begin_;
    StmtPtr commit_;
    StmtPtr rollback_;
    StmtPtr upsert_;
    MemoryStore cache_;
    std::set<std::string, std::less<>> dirty_;
    bool reportedCommitFailure_ = false;
};

// A file in the user's data folder: $XDG_DATA_HOME/heapfall/<name>, else
// $HOME/.local/share/heapfall/<name>, else heapfall/<name> under the working directory.
std::string UserDataFile(std::string_view fileName);

// Where the player's progress lives: UserDataFile("progress.db").
std::string DefaultStorePath();

}  // namespace host
