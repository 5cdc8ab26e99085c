#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "host/store/SettingsWriter.h"

namespace host {

// The player's preferences (sound on or off): a small JSON object in the user's configuration
// folder, apart from the progress store, so clearing progress keeps them and they can be
// edited by hand. Each change is written at once, off the game thread (SettingsWriter),
// through a temporary file and a rename, so the file is always whole. An absent file, an
// unreadable or damaged one (also one too large or too deeply nested to be ours, or no
// regular file), or a value of the wrong type reads as the default.
class Settings {
public:
    // In memory only (tests, headless runs).
    Settings() = default;

    // Backed by the file at `path` (created with its folder on the first change). A file that
    // is there but cannot be read or is damaged reads as the defaults and sets `*warning` to
    // one line for the player saying why (cleared otherwise); the next change writes a good
    // one over it. Never waits on a FIFO put there.
    static Settings OpenFile(std::filesystem::path path, std::string* warning);

    bool GetBool(std::string_view key, bool fallback) const;
    void SetBool(std::string_view key, bool value);

    // A whole number kept in the object `group` under `key` ({"group": {"key": 3}}), for a
    // setting per item (the best stars of each level). A missing value, or one that is not a
    // whole number within int32, reads as `fallback`.
    int32_t GetInt(std::string_view group, std::string_view key, int32_t fallback) const;
    void SetInt(std::string_view group, std::string_view key, int32_t value);

    const std::optional<std::filesystem::path>& Path() const { return _path; }
    // Returns once every change so far is in the file (or its write has failed).
    void Flush();
    // From now on changes last only in memory: the automatic player and replays read the
    // player's settings but never write them.
    void KeepChangesInMemory() { _path.reset(); }

    // The settings the game reads and writes. Set by whoever owns them (the program or a
    // test); never null: before anything is set they are process-wide, in memory.
    static Settings& Current();
    static void SetCurrent(Settings* settings);

private:
    void Save();

    std::optional<std::filesystem::path> _path;
    nlohmann::json _values = nlohmann::json::object();
    std::unique_ptr<SettingsWriter> _writer;  // started by the first change
};

// $XDG_CONFIG_HOME/heapfall/settings.json, else $HOME/.config/heapfall/settings.json, else
// heapfall/settings.json under the working directory.
std::filesystem::path DefaultSettingsPath();

}  // namespace host
