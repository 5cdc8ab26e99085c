/*
 * Turns data files into JSON values and keeps the position, a file name plus a stack of keys, from
 * which error messages are built. ParseFile reads the text, checks its nesting and then parses it;
 * ReadValue calls it to follow an include and switches the position to the included file while the
 * callback runs. Lookups that must wait are queued with their position by Defer, and
 * ResolveDeferred runs them in the order they were queued. Bad data leaves as a DataError.
 */
#include "host/data/DataReader.h"

#include "host/data/AssetLibrary.h"
#include "host/data/JsonDepth.h"
#include "host/data/RegularFile.h"
#include "host/scene/SceneObject.h"

namespace host {

namespace {

// Appends a JSON rendering of `value` to `out`, stopping once `out` holds `limit` characters:
// a large value is never written out in full, and the recursion ends with the budget.
void Preview(const nlohmann::json& value, std::string& out, size_t limit) {
    // The limit is where writing stops, not an exact length: a key, a scalar or the closing
    // brackets can still run past it, so the caller has to cut the text.
    if (out.size() >= limit) {
        return;
    }
    if (value.is_object()) {
        out += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end() && out.size() < limit; ++it) {
            out += first ? "" : ",";
            first = false;
            out += nlohmann::json(it.key()).dump() + ":";
            Preview(it.value(), out, limit);
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        bool first = true;
        for (auto it = value.begin(); it != value.end() && out.size() < limit; ++it) {
            out += first ? "" : ",";
            first = false;
            Preview(*it, out, limit);
        }
        out += ']';
    } else if (value.is_string() && value.get_ref<const std::string&>().size() > limit) {
        out += nlohmann::json(value.get_ref<const std::string&>().substr(0, limit)).dump();
    } else {
        out += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
}

}  // namespace

std::string ReadDataFile(const std::filesystem::path& path, const std::string& shownName) {
    FileRead read = ReadRegularFile(path, kMaxDataFileBytes);
    switch (read.status) {
        case FileRead::Status::kRead:
            // A member of a local object is not moved by a plain return, so the move saves a copy
            // of the whole file.
            return std::move(read.contents);
        case FileRead::Status::kNotRegular:
            throw DataError(shownName + ": expected a regular file");
        case FileRead::Status::kTooLarge:
            throw DataError(shownName + ": expected a file of at most " +
                            SizeText(kMaxDataFileBytes) + ", got " + SizeText(read.size));
        // Both share the throw below, where Why supplies the system's reason.
        case FileRead::Status::kMissing:
        case FileRead::Status::kFailed:
            break;
    }
    throw DataError(shownName + ": cannot be read (" + read.Why(kMaxDataFileBytes) + ")");
}

std::string JsonKind(const nlohmann::json& value) {
    constexpr size_t kShown = 40;
    std::string shown;
    // The one extra character tells a text that fits from one that goes on: 40 characters are
    // shown whole, while 41 or more become the first 37 and three dots.
    Preview(value, shown, kShown + 1);
    if (shown.size() > kShown) {
        shown = shown.substr(0, kShown - 3) + "...";
    }
    return std::string(value.type_name()) + " " + shown;
}

DataReader::DataReader(std::string file, AssetLibrary& assets)
    : _file(std::move(file)), _assets(assets) {}

// Joins the keys from the outermost inwards: "items" and then index 2 give "/items/2". An empty
// stack, the top of the file, gives "/".
std::string DataReader::Path() const {
    std::string p;
    for (const auto& part : _path) {
        p += "/" + part;
    }
    return p.empty() ? "/" : p;
}

void DataReader::Fail(std::string_view expected) const {
    throw DataError(_file + ": " + Path() + ": expected " + std::string(expected));
}

void DataReader::Fail(std::string_view expected, const nlohmann::json& got) const {
    throw DataError(_file + ": " + Path() + ": expected " + std::string(expected) + ", got " +
                    JsonKind(got));
}

// A template root, once set, takes precedence over the scene roots. Paths in a template start
// below its root, whereas a scene path begins with the name of a top-level object: "A/B/C" finds
// root "A" and asks it for "B/C". The first root with a matching name decides, even if it lacks
// the child. Returns null when neither starting point is set or no root matches.
SceneObject* DataReader::FindObject(std::string_view path) const {
    if (_templateRoot) {
        return _templateRoot->FindChild(path);
    }
    if (_sceneRoots) {
        const size_t slash = path.find('/');
        const std::string_view first = path.substr(0, slash);
        for (SceneObject* root : *_sceneRoots) {
            if (root->Name() == first) {
                return slash == std::string_view::npos ? root
                                                       : root->FindChild(path.substr(slash + 1));
            }
        }
    }
    return nullptr;
}

// Copies the position, because the scopes that built it have ended by the time the callback runs.
// Callbacks may hold references to the fields they fill, so those fields must stay where they are
// until then.
void DataReader::Defer(std::function<void(DataReader&)> resolve) {
    _deferred.push_back(Deferred{_file, _path, std::move(resolve)});
}

void DataReader::ResolveDeferred() {
    // The queue is taken out first, so a callback that defers something more does not disturb the
    // loop; the new entry waits for the next call. Order matters: a component reference is queued
    // after the object reference it depends on.
    auto deferred = std::move(_deferred);
    _deferred.clear();
    const std::string file = _file;
    for (auto& d : deferred) {
        _file = d.file;
        _path = d.path;
        d.resolve(*this);
    }
    _file = file;
    _path.clear();
}

void DataReader::ReadValue(const nlohmann::json& value,
                           const std::function<void(const nlohmann::json&)>& read) {
    if (!value.is_object() || !value.contains("$include")) {
        read(value);
        return;
    }
    const auto& name = value["$include"];
    // Members beside "$include" would otherwise be dropped without a word.
    if (!name.is_string() || value.size() != 1) {
        Fail("{\"$include\": \"file.json\"} and nothing else", value);
    }
    const std::string shown = name.get<std::string>();
    // Two dots are refused anywhere in the name, so "a..b.json" fails as well as "../b.json".
    if (shown.find("..") != std::string::npos || std::filesystem::path(shown).is_absolute()) {
        Fail("a file name inside the data folder", name);
    }
    const auto full = _assets.DataDir() / shown;
    std::error_code ec;
    // Checked before the file is opened, so that the error points at the include itself, in the
    // file that contains it.
    if (std::filesystem::status(full, ec).type() == std::filesystem::file_type::not_found) {
        Fail("the name of a file in the data folder", name);
    }
    const std::string includedName = "data/" + shown;
    nlohmann::json included = ParseFile(full, includedName, &_assets);
    // Put back even when the read throws: the caller's scopes still pop their own parts.
    struct Restore {
        DataReader& reader;
        std::string file;
        std::vector<std::string> path;
        ~Restore() {
            reader._file = std::move(file);
            reader._path = std::move(path);
        }
    };
    // Must come after ParseFile and before the position is changed. Moved-from members have no
    // certain contents, so both are set anew below.
    Restore restore{*this, std::move(_file), std::move(_path)};
    _file = includedName;
    // Paths in the included file count from its own top, not from the place that included it.
    _path.clear();
    read(included);
}

nlohmann::json DataReader::ParseFile(const std::filesystem::path& path,
                                     const std::string& shownName, AssetLibrary* assets) {
    const std::string content = ReadDataFile(path, shownName);
    if (assets != nullptr) {
        // Reached only when the read succeeded, but before the parse, so a file with invalid JSON
        // is noted too.
        assets->NoteFile(path);
    }
    // Turns a byte offset into a line and column a person can find.
    auto where = [&](size_t offset) {
        size_t line = 1, column = 1;
        for (size_t i = 0; i < offset && i < content.size(); ++i) {
            if (content[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        return shownName + ": line " + std::to_string(line) + ", column " + std::to_string(column);
    };
    // Checked before parsing: everything that walks the parsed value recurses into it.
    if (const size_t deep = JsonTooDeepAt(content, kMaxDataNesting); deep != std::string::npos) {
        throw DataError(where(deep) + ": expected at most " + std::to_string(kMaxDataNesting) +
                        " levels of nested arrays and objects");
    }
    try {
        return nlohmann::json::parse(content);
    } catch (const nlohmann::json::parse_error& e) {
        // The parser counts bytes from 1 and `where` from 0; a 0 is kept as it is, since
        // subtracting would wrap around.
        throw DataError(where(e.byte > 0 ? e.byte - 1 : 0) + ": expected valid JSON");
    } catch (const nlohmann::json::out_of_range& e) {
        // A number too big for a double; the parser names it between quotes but gives no place.
        const std::string what = e.what();
        const size_t open = what.find('\'');
        const size_t close = what.rfind('\'');
        const std::string number = open != std::string::npos && close > open
                                       ? what.substr(open + 1, close - open - 1)
                                       : "";
        // The place given is the first one where the number's text occurs; if there is none, the
        // message names just the file.
        const size_t at = number.empty() ? std::string::npos : content.find(number);
        throw DataError((at == std::string::npos ? shownName : where(at)) +
                        ": expected a number a double can hold, got " + number);
    }
}

}  // namespace host
