#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// What every SQLite file of the engine shares: the handles, opening a file with a check that it
// is one of ours, and setting a damaged file aside so play starts fresh beside it.
namespace host::sqlite {

struct DbCloser {
    void operator()(sqlite3* db) const;
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const;
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

inline constexpr const char* kInMemoryPath = ":memory:";

// Long enough to wait out another instance's commit at open or exit, never paid during a frame.
inline constexpr int kBusyTimeoutAtOpenAndCloseMs = 2000;

enum class OpenResult { kOk, kDamaged, kFailed };

// Whether an SQLite result code says the file itself is not a usable database.
bool IsDamageCode(int rc);
std::string ErrorText(sqlite3* db, int rc);
// Sets `*error` for `rc` and tells a damaged file from any other failure.
OpenResult Failure(sqlite3* db, int rc, std::string* error);
bool Prepare(sqlite3* db, const char* sql, StmtPtr* stmt, std::string* error);
// Runs one statement to completion; rows it returns (a pragma's answer) are not needed.
OpenResult Run(sqlite3* db, const char* sql, std::string* error);

// A table of ours: its column names in order, each with whether it is the primary key.
struct TableShape {
    std::string_view name;
    std::vector<std::pair<std::string_view, bool>> columns;
};

// Opens or creates `path` for reading and writing, with the open-time busy timeout. A file that
// exists must pass SQLite's quick check and hold nothing but tables of the given shapes (any of
// them may be missing; the caller creates them). A file found damaged is left untouched, its
// write-ahead log included, so it can be set aside whole.
OpenResult OpenChecked(const std::string& path, const std::vector<TableShape>& tables, DbPtr* db,
                       std::string* error);

// Opens `path` for reading only and checks it as OpenChecked does, making no file beside it:
// the write-ahead log and its index are read only when both are there already (another
// process has the file open, or one was cut short); otherwise the file is read as it stands on
// disk, without locks.
OpenResult OpenReadOnlyChecked(const std::string& path, const std::vector<TableShape>& tables,
                               DbPtr* db, std::string* error);

// Why `path` could not be opened, given SQLite's `error`: SQLite says no more than "unable to
// open database file" for a full path too long for its 512-byte names.
std::string WhyNotOpened(const std::string& path, const std::string& error);

// How one kind of file is named to the player when it cannot be used.
struct FileRole {
    std::string_view what;         // "store file"
    std::string_view consequence;  // "progress will not be saved"
};

// Runs `open` for `path` (":memory:" for a throwaway database), creating its parent directory if
// missing. When `open` finds the file damaged, calls `close`, moves the file (and its WAL side
// files) aside to "<path>.damaged-<unix time>" and runs `open` once more on a fresh file. Sets
// `*warning` (if given) to one line for the player when the file was set aside or cannot be
// opened at all, and clears it otherwise. Returns whether `open` finally succeeded.
bool OpenSettingAside(const std::string& path, const FileRole& role,
                      const std::function<OpenResult(std::string* error)>& open,
                      const std::function<void()>& close, std::string* warning);

}  // namespace host::sqlite
