#include "host/store/Settings.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

#include "host/Log.h"
#include "host/store/FileSync.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// Far above any real settings file; a bigger one is not ours.
constexpr std::uintmax_t kLargestFile = 64 * 1024;

std::atomic<Settings*> g_current{nullptr};

Settings& Fallback() {
    static Settings fallback;
    return fallback;
}

}  // namespace

Settings Settings::OpenFile(fs::path path, std::string* warning) {
    Settings settings;
    settings._path = path;
    warning->clear();
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        return settings;
    }
    const std::uintmax_t size = fs::file_size(path, ec);
    std::ifstream in(path, std::ios::binary);
    nlohmann::json values;
    if (!ec && size <= kLargestFile && in) {
        values = nlohmann::json::parse(std::istreambuf_iterator<char>(in),
                                       std::istreambuf_iterator<char>(), nullptr, false);
    }
    if (values.is_object()) {
        settings._values = std::move(values);
    } else {
        *warning = "heapfall: the settings file " + path.string() +
                   " is damaged; the defaults are used until a setting changes";
    }
    return settings;
}

bool Settings::GetBool(std::string_view key, bool fallback) const {
    const auto it = _values.find(key);
    return it != _values.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

void Settings::SetBool(std::string_view key, bool value) {
    _values[std::string(key)] = value;
    Save();
}

int32_t Settings::GetInt(std::string_view group, std::string_view key, int32_t fallback) const {
    const auto g = _values.find(group);
    if (g == _values.end() || !g->is_object()) {
        return fallback;
    }
    const auto it = g->find(key);
    if (it == g->end() || !it->is_number_integer()) {
        return fallback;
    }
    constexpr int64_t kLow = std::numeric_limits<int32_t>::min();
    constexpr int64_t kHigh = std::numeric_limits<int32_t>::max();
    if (it->is_number_unsigned()) {
        const auto value = it->get<uint64_t>();
        return value <= static_cast<uint64_t>(kHigh) ? static_cast<int32_t>(value) : fallback;
    }
    const auto value = it->get<int64_t>();
    return value >= kLow && value <= kHigh ? static_cast<int32_t>(value) : fallback;
}

void Settings::SetInt(std::string_view group, std::string_view key, int32_t value) {
    nlohmann::json& g = _values[std::string(group)];
    if (!g.is_object()) {
        g = nlohmann::json::object();  // a hand-edited value of another kind gives way
    }
    g[std::string(key)] = value;
    Save();
}

void Settings::Save() {
    if (!_path) {
        return;
    }
    std::error_code ec;
    if (_path->has_parent_path()) {
        fs::create_directories(_path->parent_path(), ec);
    }
    fs::path temporary = *_path;
    temporary += ".tmp-" + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << _values.dump(2) << "\n";
        out.flush();
        if (!out) {
            ec = std::make_error_code(std::errc::io_error);
        }
    }
    if (!ec) {
        fs::rename(temporary, *_path, ec);
    }
    if (!ec) {
        FileSync::Changed();
    }
    if (ec) {
        fs::remove(temporary, ec);
        // Once: a read-only folder must not flood the log on every change.
        if (!_reportedWriteFailure) {
            _reportedWriteFailure = true;
            WarnLog("heapfall: cannot save the settings to " + _path->string() +
                    "; they last until the game ends");
        }
    }
}

Settings& Settings::Current() {
    Settings* settings = g_current.load(std::memory_order_acquire);
    return settings != nullptr ? *settings : Fallback();
}

void Settings::SetCurrent(Settings* settings) {
    g_current.store(settings, std::memory_order_release);
}

fs::path DefaultSettingsPath() {
    // Relative XDG_CONFIG_HOME values are invalid and ignored, as the XDG base directory rules
    // ask.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && fs::path(xdg).is_absolute()) {
        return fs::path(xdg) / "heapfall" / "settings.json";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        return fs::path(home) / ".config" / "heapfall" / "settings.json";
    }
    return fs::path("heapfall") / "settings.json";
}

}  // namespace host
