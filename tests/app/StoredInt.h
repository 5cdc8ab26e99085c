// Values in a store file the game may be writing, read the way any other reader would.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>

namespace app::test_support {

// The integer under `key`, or nullopt.
inline std::optional<int> StoredInt(const std::filesystem::path& file, const std::string& key) {
    std::optional<int> value;
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_busy_timeout(db, 500) == SQLITE_OK &&  // the game may be committing
        sqlite3_prepare_v2(db, "SELECT value FROM kv WHERE key = ?1 AND kind = 0", -1, &select,
                           nullptr) == SQLITE_OK) {
        sqlite3_bind_text(select, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(select) == SQLITE_ROW) {
            value = sqlite3_column_int(select, 0);
        }
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return value;
}

}  // namespace app::test_support
