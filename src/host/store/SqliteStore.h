#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "host/store/MemoryStore.h"
#include "host/store/Store.h"

struct sqlite3;
struct sqlite3_stmt;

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
    struct DbCloser {
        void operator()(sqlite3* db) const;
    };
    struct StmtFinalizer {
        void operator()(sqlite3_stmt* stmt) const;
    };
    using DbPtr = std::unique_ptr<sqlite3, DbCloser>;
    using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

    enum class OpenResult { kOk, kDamaged, kFailed };

    OpenResult Init(std::string* error);
    OpenResult CheckExisting(std::string* error);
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

// Where the player's progress lives: $XDG_DATA_HOME/heapfall/progress.db, else
// $HOME/.local/share/heapfall/progress.db, else heapfall/progress.db under the working directory.
std::string DefaultStorePath();

}  // namespace host
