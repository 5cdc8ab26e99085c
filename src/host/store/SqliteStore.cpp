#include "host/store/SqliteStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <bit>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "host/Log.h"

namespace host {

namespace {

namespace fs = std::filesystem;

constexpr const char* kInMemoryPath = ":memory:";

// Stored in kv.kind. Floats are stored as their bit pattern in an INTEGER: SQLite turns a NaN
// REAL into NULL and may lose the sign of -0.0, and the store promises values back unchanged.
constexpr int kKindInt = 0;
constexpr int kKindFloat = 1;

// Long enough to wait out another process's commit at open; never paid during a frame.
constexpr std::chrono::milliseconds kPatienceAtOpen{2000};
// How often a wait for another process's lock looks again.
constexpr std::chrono::milliseconds kBusyStep{20};

bool IsDamageCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

std::string ErrorText(sqlite3* db, int rc) {
    return db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

// Moves `from` to `to` if it exists. Returns false only when it exists and could not be moved.
bool MoveIfPresent(const fs::path& from, const fs::path& to, std::string* error) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(from, ec))) {
        return true;
    }
    fs::rename(from, to, ec);
    if (ec) {
        *error = "cannot rename " + from.string() + ": " + ec.message();
        return false;
    }
    return true;
}

// Moves the database and its WAL side files aside; the side files must go too, or SQLite would
// replay an old log into the fresh database. Returns the new path, or empty on failure.
std::string SetAside(const std::string& path, std::string* error) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const std::string stem =
        path + ".damaged-" +
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now).count());
    std::string target = stem;
    std::error_code ec;
    for (int n = 2; fs::exists(fs::symlink_status(target, ec)) || fs::exists(target + "-wal", ec);
         ++n) {
        target = stem + "-" + std::to_string(n);
    }
    if (!MoveIfPresent(path, target, error)) {
        return {};
    }
    // Losing a side file only loses data that was already unreadable.
    std::string ignored;
    MoveIfPresent(path + "-wal", target + "-wal", &ignored);
    MoveIfPresent(path + "-shm", target + "-shm", &ignored);
    return target;
}

// `path` as the path part of an SQLite URI filename.
std::string UriPath(const std::string& path) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

bool Writable(const std::string& path) {
    return ::access(path.c_str(), W_OK) == 0;
}

}  // namespace

void SqliteStore::DbCloser::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

void SqliteStore::StmtFinalizer::operator()(sqlite3_stmt* stmt) const {
    sqlite3_finalize(stmt);
}

SqliteStore::SqliteStore(PassKey, std::string path, Options options)
    : path_(std::move(path)), options_(std::move(options)) {
    if (!options_.sleep) {
        options_.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
    }
}

SqliteStore::~SqliteStore() {
    if (!dirty_.empty()) {
        std::string error;
        if (db_ != nullptr && !ReadOnly()) {
            SetPatience(options_.patienceAtClose);
            if (TryCommit(&error)) {
                dirty_.clear();
            } else if (!sqlite3_get_autocommit(db_.get())) {
                sqlite3_step(rollback_.get());
                sqlite3_reset(rollback_.get());
            }
        }
        if (!dirty_.empty()) {
            std::ostringstream why;
            if (ReadOnly()) {
                why << ", which " << readOnlyReason_;
            } else {
                why << " after waiting " << options_.patienceAtClose.count() / 1000.0 << " s ("
                    << error << ")";
            }
            WarnLog("heapfall: not saved to " + path_ + why.str() + ": " + DirtyValues());
        }
    }
    // The file is closed before its lock is let go, so the next copy finds it closed.
    upsert_.reset();
    rollback_.reset();
    commit_.reset();
    begin_.reset();
    db_.reset();
    if (lockFd_ >= 0) {
        ::close(lockFd_);
    }
}

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string& path, std::string* warning) {
    return Open(path, warning, Options{});
}

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string& path, std::string* warning,
                                               Options options) {
    std::string localWarning;
    std::string& out = warning != nullptr ? *warning : localWarning;
    out.clear();

    const bool inMemory = path == kInMemoryPath;
    if (!inMemory) {
        const fs::path parent = fs::path(path).parent_path();
        std::error_code ec;
        if (!parent.empty()) {
            // A failure here shows up as the open failing, with SQLite's reason.
            fs::create_directories(parent, ec);
        }
    }

    auto cannotOpen = [&](const std::string& reason) {
        out = "heapfall: cannot open store file " + path + " (" + reason +
              "); progress will not be saved";
        return nullptr;
    };

    std::string error;
    auto store = std::make_unique<SqliteStore>(PassKey{}, path, std::move(options));
    if (!inMemory) {
        store->readOnlyReason_ =
            store->Lock() ? store->WhyNotWritable() : "is in use by another copy of the game";
    }
    if (store->ReadOnly()) {
        std::error_code ec;
        if (!fs::exists(path, ec)) {
            return cannotOpen("it " + store->readOnlyReason_);
        }
        // Damage is left where it is: this copy may not write, so it may not move it either.
        if (store->InitReadOnly(&error) != OpenResult::kOk) {
            return cannotOpen(error);
        }
        out = "heapfall: store file " + path + " " + store->readOnlyReason_ +
              "; progress is read from it but will not be saved";
        return store;
    }
    const OpenResult result = store->Init(&error);
    if (result == OpenResult::kOk) {
        return store;
    }
    if (result == OpenResult::kFailed || inMemory) {
        return cannotOpen(error);
    }

    // Closes the file before it is renamed; the lock stays held.
    store->begin_.reset();
    store->commit_.reset();
    store->rollback_.reset();
    store->upsert_.reset();
    store->db_.reset();
    store->cache_ = MemoryStore();
    const std::string aside = SetAside(path, &error);
    if (aside.empty()) {
        return cannotOpen(error);
    }
    if (store->Init(&error) != OpenResult::kOk) {
        return cannotOpen(error);
    }
    out = "heapfall: store file " + path + " was unreadable; kept it as " + aside +
          " and started fresh";
    return store;
}

bool SqliteStore::Prepare(const char* sql, StmtPtr* stmt, std::string* error) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db_.get(), sql, -1, &raw, nullptr);
    stmt->reset(raw);
    if (rc != SQLITE_OK) {
        *error = ErrorText(db_.get(), rc);
        return false;
    }
    return true;
}

bool SqliteStore::Lock() {
    const std::string lockPath = path_ + ".lock";
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);  // made by another user
    }
    if (fd < 0) {
        return true;  // no lock file can be made: the folder is not writable, found next
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return !held;
    }
    lockFd_ = fd;
    return true;
}

std::string SqliteStore::WhyNotWritable() {
    std::error_code ec;
    const fs::path parent = fs::path(path_).parent_path();
    if (fs::exists(path_, ec) && !Writable(path_)) {
        return "is read-only";
    }
    if (!Writable(parent.empty() ? "." : parent.string())) {
        return "is in a folder that cannot be written to";
    }
    // A run that could only read the file may have left its log and index behind read-only,
    // which would stop every later run from writing. The index is rebuilt from the log, and
    // while this copy holds the lock no other copy has it open.
    const std::string index = path_ + "-shm";
    if (lockFd_ >= 0 && fs::exists(index, ec) && !Writable(index)) {
        fs::remove(index, ec);
    }
    const std::string log = path_ + "-wal";
    if (fs::exists(log, ec) && !Writable(log)) {
        fs::permissions(log, fs::perms::owner_write, fs::perm_options::add, ec);
        if (!Writable(log)) {
            return "has a log " + log + " that cannot be written";
        }
    }
    return {};
}

SqliteStore::OpenResult SqliteStore::InitReadOnly(std::string* error) {
    // Makes no file: the log and its index are read only when both are there already (another
    // copy is running, or one was cut short); otherwise the file is read as it stands, unlocked.
    std::error_code ec;
    const bool logged = fs::exists(path_ + "-wal", ec) && fs::exists(path_ + "-shm", ec);
    const std::string name = logged ? path_ : "file:" + UriPath(path_) + "?immutable=1";
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &raw,
                                   SQLITE_OPEN_READONLY | (logged ? 0 : SQLITE_OPEN_URI), nullptr);
    db_.reset(raw);
    if (rc != SQLITE_OK) {
        *error = ErrorText(db_.get(), rc);
        return OpenResult::kFailed;
    }
    SetPatience(kPatienceAtOpen);
    if (const OpenResult checked = CheckExisting(error); checked != OpenResult::kOk) {
        return checked;
    }
    if (const OpenResult loaded = Load(error); loaded != OpenResult::kOk) {
        return loaded;
    }
    db_.reset();  // everything is in memory now, and nothing is ever written
    return OpenResult::kOk;
}

SqliteStore::OpenResult SqliteStore::Init(std::string* error) {
    sqlite3* raw = nullptr;
    int rc =
        sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    db_.reset(raw);  // Even a failed open returns a handle that must be closed.
    if (rc != SQLITE_OK) {
        *error = ErrorText(db_.get(), rc);
        return IsDamageCode(rc) ? OpenResult::kDamaged : OpenResult::kFailed;
    }
    SetPatience(kPatienceAtOpen);

    // Checked before anything writes, so a file that is not ours is set aside untouched. Closing
    // would otherwise delete a log SQLite could not use, and it may hold what can be recovered.
    int persistLog = 1;
    sqlite3_file_control(db_.get(), "main", SQLITE_FCNTL_PERSIST_WAL, &persistLog);
    if (const OpenResult checked = CheckExisting(error); checked != OpenResult::kOk) {
        return checked;
    }
    persistLog = 0;
    sqlite3_file_control(db_.get(), "main", SQLITE_FCNTL_PERSIST_WAL, &persistLog);

    // Each runs to completion; the pragmas return a row that is not needed.
    for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL",
                            "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY NOT NULL, "
                            "kind INTEGER NOT NULL, value INTEGER NOT NULL)"}) {
        StmtPtr stmt;
        if (!Prepare(sql, &stmt, error)) {
            return OpenResult::kFailed;
        }
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
            *error = ErrorText(db_.get(), rc);
            return IsDamageCode(rc) ? OpenResult::kDamaged : OpenResult::kFailed;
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

SqliteStore::OpenResult SqliteStore::CheckExisting(std::string* error) {
    auto failed = [&](int rc) {
        *error = ErrorText(db_.get(), rc);
        return IsDamageCode(rc) ? OpenResult::kDamaged : OpenResult::kFailed;
    };
    auto prepare = [&](const char* sql, StmtPtr* stmt) {
        sqlite3_stmt* raw = nullptr;
        const int rc = sqlite3_prepare_v2(db_.get(), sql, -1, &raw, nullptr);
        stmt->reset(raw);
        return rc;
    };

    StmtPtr check;
    int rc = prepare("PRAGMA quick_check", &check);
    if (rc != SQLITE_OK) {
        return failed(rc);
    }
    int rows = 0;
    bool ok = false;
    while ((rc = sqlite3_step(check.get())) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
        ok = rows++ == 0 && text != nullptr && std::string_view(text) == "ok";
    }
    if (rc != SQLITE_DONE) {
        return failed(rc);
    }
    if (!ok) {
        *error = "integrity check failed";
        return OpenResult::kDamaged;
    }

    // Ours holds the kv table and nothing else; a fresh or empty file holds nothing.
    StmtPtr objects;
    rc =
        prepare("SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
                &objects);
    if (rc != SQLITE_OK) {
        return failed(rc);
    }
    bool hasKv = false;
    while ((rc = sqlite3_step(objects.get())) == SQLITE_ROW) {
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(objects.get(), 0));
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(objects.get(), 1));
        if (type == nullptr || name == nullptr || std::string_view(type) != "table" ||
            std::string_view(name) != "kv") {
            *error = "unexpected schema";
            return OpenResult::kDamaged;
        }
        hasKv = true;
    }
    if (rc != SQLITE_DONE) {
        return failed(rc);
    }
    if (!hasKv) {
        return OpenResult::kOk;
    }

    StmtPtr columns;
    rc = prepare("PRAGMA table_info(kv)", &columns);
    if (rc != SQLITE_OK) {
        return failed(rc);
    }
    // Column names in order, and which one is the primary key.
    const std::vector<std::pair<std::string_view, int>> expected = {
        {"key", 1}, {"kind", 0}, {"value", 0}};
    size_t index = 0;
    bool shapeOk = true;
    while ((rc = sqlite3_step(columns.get())) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(columns.get(), 1));
        const int pk = sqlite3_column_int(columns.get(), 5);
        shapeOk = shapeOk && index < expected.size() && name != nullptr &&
                  std::string_view(name) == expected[index].first && pk == expected[index].second;
        ++index;
    }
    if (rc != SQLITE_DONE) {
        return failed(rc);
    }
    if (!shapeOk || index != expected.size()) {
        *error = "unexpected schema";
        return OpenResult::kDamaged;
    }
    return OpenResult::kOk;
}

SqliteStore::OpenResult SqliteStore::Load(std::string* error) {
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
        *error = ErrorText(db_.get(), rc);
        return IsDamageCode(rc) ? OpenResult::kDamaged : OpenResult::kFailed;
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
    if (dirty_.empty() || db_ == nullptr || ReadOnly()) {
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

std::string DefaultStorePath() {
    // Relative XDG_DATA_HOME values are invalid and ignored, as the XDG base directory rules ask.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && fs::path(xdg).is_absolute()) {
        return (fs::path(xdg) / "heapfall" / "progress.db").string();
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        return (fs::path(home) / ".local" / "share" / "heapfall" / "progress.db").string();
    }
    return (fs::path("heapfall") / "progress.db").string();
}

}  // namespace host
