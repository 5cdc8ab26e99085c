#include "host/store/SqliteStore.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "host/Log.h"
#include "host/compat/BitCast.h"
#include "host/store/FilePaths.h"
#include "host/store/FileSync.h"
#include "host/store/StoreLock.h"

namespace host {

namespace {

namespace fs = std::filesystem;
using sqlite::ErrorText;
using sqlite::Failure;
using sqlite::OpenResult;

// Stored in kv.kind. Floats are stored as their bit pattern in an INTEGER: SQLite turns a NaN
// REAL into NULL and may lose the sign of -0.0, and the store promises values back unchanged.
constexpr int kKindInt = 0;
constexpr int kKindFloat = 1;

const std::vector<sqlite::TableShape> kTables = {
    {"kv", {{"key", true}, {"kind", false}, {"value", false}}}};

// How often a wait for another process's lock looks again.
constexpr std::chrono::milliseconds kBusyStep{20};

bool Writable(const std::string& path) {
    return ::access(path.c_str(), W_OK) == 0;
}

// Why this process may not write the store at `path` (empty when it may), after mending the
// side files a read-only run left behind read-only, which would stop every later save.
std::string WhyNotWritable(const std::string& path, const StoreLock& lock) {
    if (lock.HeldElsewhere()) {
        return "is in use by another copy of the game";
    }
    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    if (fs::exists(path, ec) && !Writable(path)) {
        return "is read-only";
    }
    if (!Writable(parent.empty() ? "." : parent.string())) {
        return "is in a folder that cannot be written to";
    }
    // The index is rebuilt from the log, and while this copy holds the lock no other copy has
    // it open.
    const std::string index = path + "-shm";
    if (lock.Held() && fs::exists(index, ec) && !Writable(index)) {
        fs::remove(index, ec);
    }
    const std::string log = path + "-wal";
    if (fs::exists(log, ec) && !Writable(log)) {
        fs::permissions(log, fs::perms::owner_write, fs::perm_options::add, ec);
        if (!Writable(log)) {
            return "has a log " + log + " that cannot be written";
        }
    }
    return {};
}

}  // namespace

SqliteStore::SqliteStore(PassKey, std::string path, Options options)
    : path_(std::move(path)), options_(std::move(options)) {
    if (!options_.sleep) {
        options_.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
    }
}

SqliteStore::~SqliteStore() {
    // Even with nothing left to write: a file deleted since the last write would lose it all.
    const bool haveFile = EnsureFile();
    if (!dirty_.empty()) {
        std::string error;
        if (haveFile) {
            SetPatience(options_.patienceAtClose);
            if (TryCommit(&error)) {
                dirty_.clear();
                FileSync::Changed();
            } else if (!sqlite3_get_autocommit(db_.get())) {
                sqlite3_step(rollback_.get());
                sqlite3_reset(rollback_.get());
            }
        }
        if (!dirty_.empty()) {
            std::ostringstream why;
            if (ReadOnly()) {
                why << ", which " << readOnlyReason_;
            } else if (!haveFile) {
                why << ", which went while the game ran and could not be made again";
            } else {
                why << " after waiting " << options_.patienceAtClose.count() / 1000.0 << " s ("
                    << error << ")";
            }
            WarnLog("heapfall: not saved to " + path_ + why.str() + ": " + DirtyValues());
        }
    }
    // The file is closed before its lock is let go, so the next copy finds it closed.
    CloseFile();
    lock_.reset();
}

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string& path, std::string* warning) {
    return Open(path, warning, Options{});
}

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string& path, std::string* warning,
                                               Options options) {
    std::string readOnly;
    std::unique_ptr<StoreLock> lock;
    if (path != sqlite::kInMemoryPath) {
        // Taken before the file is opened, so no other copy reads it while it is set aside.
        lock = std::make_unique<StoreLock>(path);
        readOnly = WhyNotWritable(path, *lock);
    }
    if (!readOnly.empty()) {
        std::string localWarning;
        std::string& out = warning != nullptr ? *warning : localWarning;
        std::error_code ec;
        auto store = std::make_unique<SqliteStore>(PassKey{}, path, std::move(options));
        store->readOnlyReason_ = readOnly;
        std::string error = "it " + readOnly;
        // A copy started together with the one that holds the lock may come before the file:
        // that copy's fresh store, empty so far.
        const bool beingMade = lock->HeldElsewhere() && !fs::exists(path, ec);
        // Damage is left where it is: this copy may not write, so it may not move it either.
        if (!beingMade &&
            (!fs::exists(path, ec) || store->InitReadOnly(&error) != OpenResult::kOk)) {
            out = "heapfall: cannot open store file " + path + " (" +
                  sqlite::WhyNotOpened(path, error) + "); progress will not be saved";
            return nullptr;
        }
        out = "heapfall: store file " + path + " " + readOnly +
              "; progress is read from it but will not be saved";
        return store;
    }
    std::unique_ptr<SqliteStore> store;
    const bool opened = sqlite::OpenSettingAside(
        path, {"store file", "progress will not be saved"},
        [&](std::string* error) {
            store = std::make_unique<SqliteStore>(PassKey{}, path, options);
            return store->Init(error);
        },
        [&] { store.reset(); }, warning);
    if (!opened) {
        return nullptr;
    }
    store->lock_ = std::move(lock);
    store->RememberFile();
    return store;
}

void SqliteStore::RememberFile() {
    if (path_ == sqlite::kInMemoryPath) {
        return;
    }
    file_ = FileIdOf(path_);
    // SQLite names the log after the file with its links followed.
    log_ = FileIdOf(RealPath(path_) + "-wal");
}

void SqliteStore::CloseFile() {
    upsert_.reset();
    rollback_.reset();
    commit_.reset();
    begin_.reset();
    db_.reset();
}

bool SqliteStore::EnsureFile() {
    if (!file_ || ReadOnly()) {
        return db_ != nullptr && !ReadOnly();  // in memory, or never written
    }
    const std::optional<FileId> now = FileIdOf(path_);
    if (db_ != nullptr && now == file_) {
        return true;
    }
    const bool retry = db_ == nullptr;
    if (!retry) {
        CloseFile();
        // SQLite leaves the log of a file that was moved away; the next file at the path must
        // not take it for its own.
        const std::string real = RealPath(path_);
        if (log_ && FileIdOf(real + "-wal") == log_) {
            std::error_code ec;
            fs::remove(real + "-wal", ec);
            fs::remove(real + "-shm", ec);
        }
    }
    // A copy started since the folder went may hold the lock there now.
    if (lock_ != nullptr && !lock_->Renew()) {
        readOnlyReason_ = "is in use by another copy of the game";
        WarnLog("heapfall: store file " + path_ +
                " went while the game ran and another copy of "
                "the game has it now; progress will not be saved");
        return false;
    }
    MemoryStore kept = std::move(cache_);
    std::string warning;
    const bool opened = sqlite::OpenSettingAside(
        path_, {"store file", "progress will not be saved until it can be"},
        [&](std::string* error) {
            cache_ = MemoryStore();
            return Init(error);
        },
        [&] { CloseFile(); }, &warning);
    if (!opened) {
        CloseFile();
        cache_ = std::move(kept);
        if (reopenError_.empty()) {
            WarnLog(warning);
        }
        reopenError_ = warning;
        return false;
    }
    // What this copy holds wins over what the file there holds: it is what was played.
    for (const auto& [key, value] : kept.Values()) {
        cache_.Set(key, value);
        dirty_.insert(key);
    }
    WarnLog("heapfall: store file " + path_ +
            (now ? " was replaced while the game ran; wrote the progress so far into the file "
                   "there now"
                 : " was deleted while the game ran; made it again with the progress so far"));
    if (!warning.empty()) {
        WarnLog(warning);  // the file there was not a store, and was set aside
    }
    reopenError_.clear();
    RememberFile();
    return true;
}

bool SqliteStore::Prepare(const char* sql, StmtPtr* stmt, std::string* error) {
    return sqlite::Prepare(db_.get(), sql, stmt, error);
}

OpenResult SqliteStore::Init(std::string* error) {
    if (const OpenResult opened = sqlite::OpenChecked(path_, kTables, &db_, error);
        opened != OpenResult::kOk) {
        return opened;
    }
    for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL",
                            "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY NOT NULL, "
                            "kind INTEGER NOT NULL, value INTEGER NOT NULL)"}) {
        if (const OpenResult ran = sqlite::Run(db_.get(), sql, error); ran != OpenResult::kOk) {
            return ran;
        }
    }

    if (!Prepare("BEGIN IMMEDIATE", &begin_, error) || !Prepare("COMMIT", &commit_, error) ||
        !Prepare("ROLLBACK", &rollback_, error) ||
        !Prepare("INSERT OR REPLACE INTO kv(key, kind, value) VALUES(?1, ?2, ?3)", &upsert_,
                 error)) {
        return OpenResult::kFailed;
    }
    if (const OpenResult loaded = Load(error); loaded != OpenResult::kOk) {
        return loaded;
    }
    // A frame's commit must not stall on another process's lock; it retries next frame.
    SetPatience(std::chrono::milliseconds(0));
    return OpenResult::kOk;
}

OpenResult SqliteStore::InitReadOnly(std::string* error) {
    if (const OpenResult opened = sqlite::OpenReadOnlyChecked(path_, kTables, &db_, error);
        opened != OpenResult::kOk) {
        return opened;
    }
    // A file without the table is a fresh store: empty, or still being made by the copy that
    // holds the lock.
    StmtPtr table;
    if (!Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'kv'", &table,
                 error)) {
        return OpenResult::kFailed;
    }
    const int rc = sqlite3_step(table.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        return Failure(db_.get(), rc, error);
    }
    if (rc == SQLITE_ROW) {
        if (const OpenResult loaded = Load(error); loaded != OpenResult::kOk) {
            return loaded;
        }
    }
    table.reset();
    db_.reset();  // everything is in memory now, and nothing is ever written
    return OpenResult::kOk;
}

OpenResult SqliteStore::Load(std::string* error) {
    StmtPtr select;
    if (!Prepare("SELECT key, kind, value FROM kv", &select, error)) {
        return OpenResult::kFailed;
    }
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0));
        const int length = sqlite3_column_bytes(select.get(), 0);
        if (text == nullptr) {
            continue;
        }
        const std::string_view key(text, static_cast<size_t>(length));
        const sqlite3_int64 bits = sqlite3_column_int64(select.get(), 2);
        switch (sqlite3_column_int(select.get(), 1)) {
            case kKindInt:
                cache_.Set(key, static_cast<int32_t>(bits));
                break;
            case kKindFloat:
                cache_.Set(key, host::BitCast<float>(static_cast<uint32_t>(bits)));
                break;
            default:
                // Unknown kinds would come from a newer build; leave them for it untouched.
                break;
        }
    }
    if (rc != SQLITE_DONE) {
        return Failure(db_.get(), rc, error);
    }
    return OpenResult::kOk;
}

bool SqliteStore::HasKey(std::string_view key) const {
    return cache_.HasKey(key);
}

int32_t SqliteStore::GetInt(std::string_view key) const {
    return cache_.GetInt(key);
}

void SqliteStore::SetInt(std::string_view key, int32_t value) {
    Write(key, value);
}

float SqliteStore::GetFloat(std::string_view key) const {
    return cache_.GetFloat(key);
}

void SqliteStore::SetFloat(std::string_view key, float value) {
    Write(key, value);
}

void SqliteStore::Write(std::string_view key, MemoryStore::Value value) {
    if (cache_.Set(key, value) && dirty_.find(key) == dirty_.end()) {
        dirty_.emplace(key);
    }
}

void SqliteStore::Commit() {
    if (dirty_.empty() || !EnsureFile()) {
        return;
    }
    std::string error;
    if (TryCommit(&error)) {
        dirty_.clear();
        FileSync::Changed();
        return;
    }
    if (!sqlite3_get_autocommit(db_.get())) {
        sqlite3_step(rollback_.get());
        sqlite3_reset(rollback_.get());
    }
    if (!reportedCommitFailure_) {
        reportedCommitFailure_ = true;
        WarnLog("heapfall: could not save progress to " + path_ + " (" + error +
                "); will keep trying");
    }
}

bool SqliteStore::TryCommit(std::string* error) {
    auto run = [&](sqlite3_stmt* stmt) {
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        if (rc != SQLITE_DONE) {
            *error = ErrorText(db_.get(), rc);
            return false;
        }
        return true;
    };

    if (!run(begin_.get())) {
        return false;
    }
    sqlite3_stmt* upsert = upsert_.get();
    for (const std::string& key : dirty_) {
        const MemoryStore::Value* value = cache_.Find(key);
        if (value == nullptr) {
            continue;  // Not reachable while keys cannot be removed.
        }
        sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (const auto* f = std::get_if<float>(value)) {
            sqlite3_bind_int(upsert, 2, kKindFloat);
            sqlite3_bind_int64(upsert, 3, host::BitCast<uint32_t>(*f));
        } else {
            sqlite3_bind_int(upsert, 2, kKindInt);
            sqlite3_bind_int64(upsert, 3, std::get<int32_t>(*value));
        }
        const bool written = run(upsert);
        sqlite3_clear_bindings(upsert);  // The key text is not ours to keep pointing at.
        if (!written) {
            return false;
        }
    }
    return run(commit_.get());
}

void SqliteStore::SetPatience(std::chrono::milliseconds patience) {
    patience_ = patience;
    sqlite3_busy_handler(db_.get(), patience.count() > 0 ? WaitWhileBusy : nullptr, this);
}

int SqliteStore::WaitWhileBusy(void* self, int attempts) {
    auto& store = *static_cast<SqliteStore*>(self);
    if (kBusyStep * attempts >= store.patience_) {
        return 0;
    }
    store.options_.sleep(kBusyStep);
    return 1;
}

std::string SqliteStore::DirtyValues() const {
    std::ostringstream out;
    const char* separator = "";
    for (const std::string& key : dirty_) {
        out << separator << key << " = ";
        if (const MemoryStore::Value* value = cache_.Find(key)) {
            std::visit([&out](auto v) { out << v; }, *value);
        }
        separator = ", ";
    }
    return out.str();
}

std::string UserDataFile(std::string_view fileName) {
    // Relative XDG_DATA_HOME values are invalid and ignored, as the XDG base directory rules ask.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && fs::path(xdg).is_absolute()) {
        return (fs::path(xdg) / "heapfall" / fileName).string();
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        return (fs::path(home) / ".local" / "share" / "heapfall" / fileName).string();
    }
    return (fs::path("heapfall") / fileName).string();
}

std::string DefaultStorePath() {
    return UserDataFile("progress.db");
}

}  // namespace host
