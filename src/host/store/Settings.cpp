/*
 * Loads a JSON object of settings, answers typed lookups with a caller's fallback, and hands the
 * whole document to a SettingsWriter after each change. A file that cannot be used fills the
 * warning and leaves the defaults in force, while a missing one is silent. Setters change the
 * values in memory before posting the text, so later reads see the change at once.
 */
#include "host/store/Settings.h"

#include <atomic>
#include <cstdlib>
#include <limits>

#include "host/data/JsonDepth.h"
#include "host/data/RegularFile.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// Far above any real settings file; a bigger or deeper one is not ours. Together they bound
// what a change writes out (an indented dump grows with the depth).
constexpr std::uintmax_t kLargestFile = 64 * 1024;
constexpr int kDeepest = 16;

std::atomic<Settings*> g_current{nullptr};

// Built on first use and without a path, so changes made through it stay in memory and Save posts
// nothing.
Settings& Fallback() {
    static Settings fallback;
    return fallback;
}

}  // namespace

Settings Settings::OpenFile(fs::path path, std::string* warning) {
    Settings settings;
    settings._path = path;
    warning->clear();
    SettingsWriter::FlushAll();  // a change this process made is read back
    const FileRead read = ReadRegularFile(path, kLargestFile);
    // Not an error: the path is already stored, so the first change starts a writer for it.
    if (read.status == FileRead::Status::kMissing) {
        return settings;
    }
    std::string why;
    nlohmann::json values;
    switch (read.status) {
        case FileRead::Status::kRead:
            // Measured on the raw text, so no tree deeper than the limit is built from the file.
            if (JsonTooDeepAt(read.contents, kDeepest) != std::string_view::npos) {
                why = "nested deeper than " + std::to_string(kDeepest) + " levels";
                break;
            }
            // With exceptions off, bad syntax gives a discarded value, which is not an object, so
            // it is reported the same way as valid text such as [1].
            values = nlohmann::json::parse(read.contents, nullptr, false);
            if (!values.is_object()) {
                why = "not a JSON object";
            }
            break;
        case FileRead::Status::kNotRegular:
            why = "not a regular file";
            break;
        case FileRead::Status::kTooLarge:
            why = read.Why(kLargestFile);
            break;
        case FileRead::Status::kMissing:
        case FileRead::Status::kFailed:
            *warning = "heapfall: the settings file " + path.string() + " cannot be read (" +
                       read.Why(kLargestFile) + "); the defaults are used until a setting changes";
            return settings;
    }
    if (why.empty()) {
        settings._values = std::move(values);
    } else {
        *warning = "heapfall: the settings file " + path.string() + " is damaged (" + why +
                   "); the defaults are used until a setting changes";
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
    // Unsigned values are compared before narrowing: 18446744073709551615 read as int64_t would
    // become -1 and pass the range check below, but here it exceeds 2147483647 and gives the
    // fallback.
    if (it->is_number_unsigned()) {
        const auto value = it->get<uint64_t>();
        return value <= static_cast<uint64_t>(kHigh) ? static_cast<int32_t>(value) : fallback;
    }
    const auto value = it->get<int64_t>();
    return value >= kLow && value <= kHigh ? static_cast<int32_t>(value) : fallback;
}

void Settings::SetInt(std::string_view group, std::string_view key, int32_t value) {
    nlohmann::json& g = _values[std::string(group)];
    // A new group is null here, since operator[] inserts it that way, and becomes an object too.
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
    if (!_writer) {
        _writer = std::make_unique<SettingsWriter>(*_path);
    }
    _writer->Post(_values.dump(2) + "\n");
}

void Settings::Flush() {
    if (_writer) {
        _writer->Flush();
    }
}

Settings& Settings::Current() {
    Settings* settings = g_current.load(std::memory_order_acquire);
    return settings != nullptr ? *settings : Fallback();
}

// Stores only the pointer, so the object must outlive its use through Current; null brings the
// fallback back. The release store pairs with the acquire load there, so another thread that sees
// the pointer also sees the object's earlier setup.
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
