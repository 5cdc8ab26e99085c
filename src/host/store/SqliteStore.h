#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "host/store/MemoryStore.h"
#include "host/store/SqliteFile.h"
#include "host/store/Store.h"

namespace host {

// A store kept in an SQLite file. Everything is read into memory at open, so reads never touch
// the disk; writes only mark keys dirty, and Commit() writes the dirty keys in one transaction.
class SqliteStore final : public Store {
    struct PassKey {
        explicit PassKey() = default;
    };

public:
    // Opens or creates the store at `path` (":memory:" for a throwaway in-memory database),
    // creating its parent directory if missing. A file that is not a database of ours is moved
    // aside to "<path>.damaged-<unix time>" and a fresh one started in its place. Sets
    // `*warning` (if given) to one line for the player when that happens, or when the store
    // cannot be opened at all; it is cleared otherwise. Returns null when the store cannot be
    // opened; the caller then plays on with the in-memory store.
    static std::unique_ptr<SqliteStore> Open(const std::string& path, std::string* warning);

    explicit SqliteStore(PassKey, std::string path);
    // Commits pending writes.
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

private:
    using DbPtr = sqlite::DbPtr;
    using StmtPtr = sqlite::StmtPtr;
    using OpenResult = sqlite::OpenResult;

    OpenResult Init(std::string* error);
    OpenResult Load(std::string* error);
    bool Prepare(const char* sql, StmtPtr* stmt, std::string* error);
    bool TryCommit(std::string* error);
    void Write(std::string_view key, MemoryStore::Value value);

    std::string path_;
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
