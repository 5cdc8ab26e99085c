#include "host/store/SqliteStore.h"

#include <sqlite3.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "host/Log.h"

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

}  // namespace

SqliteStore::SqliteStore(PassKey, std::string path) : path_(std::move(path)) {}

SqliteStore::~SqliteStore() {
    if (db_ != nullptr && !dirty_.empty()) {
        sqlite3_busy_timeout(db_.get(), sqlite::kBusyTimeoutAtOpenAndCloseMs);
        Commit();
    }
}

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string& path, std::string* warning) {
    std::unique_ptr<SqliteStore> store;
    const bool opened = sqlite::OpenSettingAside(
        path, {"store file", "progress will not be saved"},
        [&](std::string* error) {
            store = std::make_unique<SqliteStore>(PassKey{}, path);
            return store->Init(error);
        },
        [&] { store.reset(); }, warning);
    if (!opened) {
        store.reset();
    }
    return store;
}

bool SqliteStore::Prepare(const char* sql, StmtPtr* stmt, std::string* error) {
    return sqlite::Prepare(db_.get(), sql, stmt, error);
}

OpenResult SqliteStore::Init(std::string* error) {
    if (const OpenResult opened = sqlite::OpenChecked(
            path_, {{"kv", {{"key", true}, {"kind", false}, {"value", false}}}}, &db_, error);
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
    sqlite3_busy_timeout(db_.get(), 0);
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
                cache_.Set(key, std::bit_cast<float>(static_cast<uint32_t>(bits)));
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
    if (dirty_.empty() || db_ == nullptr) {
        return;
    }
    std::string error;
    if (TryCommit(&error)) {
        dirty_.clear();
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
            sqlite3_bind_int64(upsert, 3, std::bit_cast<uint32_t>(*f));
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
