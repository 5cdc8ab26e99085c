/*
 * Opens the engine's SQLite files and decides whether what is on disk can be used. A caller's
 * `open` function usually goes through OpenChecked, which opens the file and has CheckExisting
 * compare its contents with the expected tables. Failures are sorted by Failure into damaged or
 * merely failed, and OpenSettingAside acts on that difference: damage gets the file renamed and
 * one more `open`, while another failure leaves it in place. The connection must be closed between
 * the two attempts, which is what the `close` callback is for.
 */
#include "host/store/SqliteFile.h"

#include <sqlite3.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <system_error>

namespace host::sqlite {

namespace {

namespace fs = std::filesystem;

// Moves `from` to `to` if it exists. Returns false only when it exists and could not be moved.
bool MoveIfPresent(const fs::path& from, const fs::path& to, std::string* error) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // present and is moved.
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
    // A rename replaces whatever has the new name, so a free one is sought first. A second damaged
    // file within the same second gets "-2" after the time, the next "-3". The "-wal" name is
    // tested too, so that an earlier log kept without its database is not overwritten.
    for (int n = 2; fs::exists(fs::symlink_status(target, ec)) || fs::exists(target + "-wal", ec);
         ++n) {
        target = stem + "-" + std::to_string(n);
    }
    // The database goes first: if it cannot be moved, its side files are still beside it and
    // nothing has changed.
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
    // The byte must be unsigned: a negative char would be invalid for isalnum and would index
    // outside kHex. A space (0x20) becomes "%20" and '?' (0x3F) becomes "%3F"; left as it is, '?'
    // would end the path and begin the URI's parameters.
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

// The view points into memory SQLite owns, so it holds only until the statement is next stepped,
// reset or finalized. NULL reads as empty text.
std::string_view ColumnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text != nullptr ? std::string_view(text) : std::string_view();
}

OpenResult CheckExisting(sqlite3* db, const std::vector<TableShape>& tables, std::string* error) {
    // Returns the result code, unlike the Prepare below, because Failure needs it to tell damage
    // from, say, a busy database.
    auto prepare = [&](const char* sql, StmtPtr* stmt) {
        sqlite3_stmt* raw = nullptr;
        const int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
        stmt->reset(raw);
        return rc;
    };

    StmtPtr check;
    int rc = prepare("PRAGMA quick_check", &check);
    if (rc != SQLITE_OK) {
        return Failure(db, rc, error);
    }
    int rows = 0;
    bool ok = false;
    while ((rc = sqlite3_step(check.get())) == SQLITE_ROW) {
        // A sound file answers with the single row "ok". Problems come as other text, and a second
        // row turns `ok` false again, as does having no row at all.
        ok = rows++ == 0 && ColumnText(check.get(), 0) == "ok";
    }
    if (rc != SQLITE_DONE) {
        return Failure(db, rc, error);
    }
    if (!ok) {
        *error = "integrity check failed";
        return OpenResult::kDamaged;
    }

    // Ours holds our tables and nothing else; a fresh or empty file holds nothing.
    StmtPtr objects;
    // The backslash makes the underscore literal instead of a wildcard. Names starting with
    // "sqlite_" are SQLite's own, such as the automatic index behind a text primary key, and would
    // otherwise fail the check as unexpected.
    rc =
        prepare("SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
                &objects);
    if (rc != SQLITE_OK) {
        return Failure(db, rc, error);
    }
    std::vector<const TableShape*> present;
    while ((rc = sqlite3_step(objects.get())) == SQLITE_ROW) {
        const TableShape* shape = nullptr;
        for (const TableShape& table : tables) {
            if (ColumnText(objects.get(), 1) == table.name) {
                shape = &table;
            }
        }
        // An index, view or trigger is refused even if it bears the name of one of our tables.
        if (ColumnText(objects.get(), 0) != "table" || shape == nullptr) {
            *error = "unexpected schema";
            return OpenResult::kDamaged;
        }
        present.push_back(shape);
    }
    if (rc != SQLITE_DONE) {
        return Failure(db, rc, error);
    }

    StmtPtr columns;
    rc = prepare("SELECT name, pk FROM pragma_table_info(?1) ORDER BY cid", &columns);
    if (rc != SQLITE_OK) {
        return Failure(db, rc, error);
    }
    for (const TableShape* table : present) {
        // One statement serves each table in turn, and SQLite refuses a new binding until the
        // previous run is reset.
        sqlite3_reset(columns.get());
        sqlite3_bind_text(columns.get(), 1, table->name.data(),
                          static_cast<int>(table->name.size()), SQLITE_STATIC);
        size_t index = 0;
        bool shapeOk = true;
        while ((rc = sqlite3_step(columns.get())) == SQLITE_ROW) {
            const bool pk = sqlite3_column_int(columns.get(), 1) != 0;
            // Columns are compared by position. The size test comes before the indexing, so a
            // table with extra columns cannot read past the expected list; one with too few passes
            // here and is caught by the count after the loop.
            shapeOk = shapeOk && index < table->columns.size() &&
                      ColumnText(columns.get(), 0) == table->columns[index].first &&
                      pk == table->columns[index].second;
            ++index;
        }
        if (rc != SQLITE_DONE) {
            return Failure(db, rc, error);
        }
        if (!shapeOk || index != table->columns.size()) {
            *error = "unexpected schema";
            return OpenResult::kDamaged;
        }
    }
    return OpenResult::kOk;
}

}  // namespace

void DbCloser::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

void StmtFinalizer::operator()(sqlite3_stmt* stmt) const {
    sqlite3_finalize(stmt);
}

bool IsDamageCode(int rc) {
    // Extended result codes keep the primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, and
    // 267 & 0xff is 11, SQLITE_CORRUPT.
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

std::string ErrorText(sqlite3* db, int rc) {
    // There may be no handle when SQLite could not allocate one; the code's general text is used
    // then.
    return db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

OpenResult Failure(sqlite3* db, int rc, std::string* error) {
    *error = ErrorText(db, rc);
    return IsDamageCode(rc) ? OpenResult::kDamaged : OpenResult::kFailed;
}

bool Prepare(sqlite3* db, const char* sql, StmtPtr* stmt, std::string* error) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    stmt->reset(raw);
    if (rc != SQLITE_OK) {
        *error = ErrorText(db, rc);
        return false;
    }
    return true;
}

OpenResult Run(sqlite3* db, const char* sql, std::string* error) {
    StmtPtr stmt;
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    stmt.reset(raw);
    if (rc != SQLITE_OK) {
        return Failure(db, rc, error);
    }
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    }
    return rc == SQLITE_DONE ? OpenResult::kOk : Failure(db, rc, error);
}

OpenResult OpenChecked(const std::string& path, const std::vector<TableShape>& tables, DbPtr* db,
                       std::string* error) {
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    db->reset(raw);  // Even a failed open returns a handle that must be closed.
    if (rc != SQLITE_OK) {
        return Failure(db->get(), rc, error);
    }
    sqlite3_busy_timeout(db->get(), kBusyTimeoutAtOpenAndCloseMs);

    // Checked before anything writes, so a file that is not ours is set aside untouched. Closing
    // would otherwise delete a log SQLite could not use, and it may hold what can be recovered.
    int persistLog = 1;
    sqlite3_file_control(db->get(), "main", SQLITE_FCNTL_PERSIST_WAL, &persistLog);
    // Returning here leaves the log persistent, so the caller's later close keeps it for setting
    // aside.
    if (const OpenResult checked = CheckExisting(db->get(), tables, error);
        checked != OpenResult::kOk) {
        return checked;
    }
    persistLog = 0;
    sqlite3_file_control(db->get(), "main", SQLITE_FCNTL_PERSIST_WAL, &persistLog);
    return OpenResult::kOk;
}

OpenResult OpenReadOnlyChecked(const std::string& path, const std::vector<TableShape>& tables,
                               DbPtr* db, std::string* error) {
    std::error_code ec;
    const bool logged = fs::exists(path + "-wal", ec) && fs::exists(path + "-shm", ec);
    // Immutable mode can only be asked for through a URI, hence the escaping and the extra flag:
    // "/a b/x.db" becomes "file:/a%20b/x.db?immutable=1".
    const std::string name = logged ? path : "file:" + UriPath(path) + "?immutable=1";
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &raw,
                                   SQLITE_OPEN_READONLY | (logged ? 0 : SQLITE_OPEN_URI), nullptr);
    db->reset(raw);
    if (rc != SQLITE_OK) {
        return Failure(db->get(), rc, error);
    }
    sqlite3_busy_timeout(db->get(), kBusyTimeoutAtOpenAndCloseMs);
    return CheckExisting(db->get(), tables, error);
}

std::string WhyNotOpened(const std::string& path, const std::string& error) {
    // The unix VFS holds 512 bytes of a full path, and its side files' names ("-journal") too.
    constexpr size_t kLongestPath = 512 - 8;
    std::error_code ec;
    // The limit applies to the full path, so a short relative name in a deep folder can exceed it.
    // 504 bytes still pass; 505 give the longer explanation.
    const size_t length = fs::absolute(path, ec).string().size();
    if (!ec && length > kLongestPath) {
        return "the path is too long: " + std::to_string(length) + " bytes, over the " +
               std::to_string(kLongestPath) + " SQLite can open";
    }
    return error;
}

bool OpenSettingAside(const std::string& path, const FileRole& role,
                      const std::function<OpenResult(std::string* error)>& open,
                      const std::function<void()>& close, std::string* warning) {
    std::string ignored;
    // Pointing at a local string when the caller gave none lets the code below write the warning
    // without testing for null.
    warning = warning != nullptr ? warning : &ignored;
    warning->clear();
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
        *warning = "heapfall: cannot open " + std::string(role.what) + " " + path + " (" +
                   WhyNotOpened(path, reason) + "); " + std::string(role.consequence);
        return false;
    };

    std::string error;
    const OpenResult result = open(&error);
    if (result == OpenResult::kOk) {
        return true;
    }
    // A file that merely failed to open, for example because it is locked, may be good and must
    // not be moved. A database in memory has no file to move, so damage there is final as well.
    if (result == OpenResult::kFailed || inMemory) {
        return cannotOpen(error);
    }

    close();  // The file must be closed before it is renamed.
    const std::string aside = SetAside(path, &error);
    if (aside.empty()) {
        return cannotOpen(error);
    }
    // Tried just once more: a second failure of either kind is reported, and the file already set
    // aside stays under its new name.
    if (open(&error) != OpenResult::kOk) {
        return cannotOpen(error);
    }
    *warning = "heapfall: " + std::string(role.what) + " " + path + " was unreadable; kept it as " +
               aside + " and started fresh";
    return true;
}

}  // namespace host::sqlite
