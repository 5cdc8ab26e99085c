#include "host/data/DataReader.h"

#include <fstream>
#include <sstream>

#include "host/data/AssetLibrary.h"
#include "host/scene/SceneObject.h"

namespace host {

std::string JsonKind(const nlohmann::json& value) {
    std::string shown = value.dump();
    if (shown.size() > 40) {
        shown = shown.substr(0, 37) + "...";
    }
    return std::string(value.type_name()) + " " + shown;
}

DataReader::DataReader(std::string file, AssetLibrary& assets)
    : _file(std::move(file)), _assets(assets) {}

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

void DataReader::Defer(std::function<void(DataReader&)> resolve) {
    _deferred.push_back(Deferred{_file, _path, std::move(resolve)});
}

void DataReader::ResolveDeferred() {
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
    if (!name.is_string() || value.size() != 1) {
        Fail("{\"$include\": \"file.json\"} and nothing else", value);
    }
    const std::string shown = name.get<std::string>();
    if (shown.find("..") != std::string::npos || std::filesystem::path(shown).is_absolute()) {
        Fail("a file name inside the data folder", name);
    }
    nlohmann::json included = ParseFile(_assets.DataDir() / shown, "data/" + shown);
    const std::string file = _file;
    auto path = std::move(_path);
    _file = "data/" + shown;
    _path.clear();
    read(included);
    _file = file;
    _path = std::move(path);
}

nlohmann::json DataReader::ParseFile(const std::filesystem::path& path,
                                     const std::string& shownName) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw DataError(shownName + ": cannot be read");
    }
    std::stringstream text;
    text << in.rdbuf();
    const std::string content = text.str();
    try {
        return nlohmann::json::parse(content);
    } catch (const nlohmann::json::parse_error& e) {
        // Turn the byte offset into a line and column a person can find.
        size_t line = 1, column = 1;
        for (size_t i = 0; i + 1 < e.byte && i < content.size(); ++i) {
            if (content[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        throw DataError(shownName + ": line " + std::to_string(line) + ", column " +
                        std::to_string(column) + ": expected valid JSON");
    }
}

}  // namespace host
