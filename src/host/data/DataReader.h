#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class AssetLibrary;
class SceneObject;

// Scene data nested deeper than this is refused when it is parsed; the real data nests about
// ten levels, and the loader and the objects it builds recurse once per level.
constexpr int kMaxDataNesting = 100;

// A data file larger than this is refused unread; the largest real one is under 100 KiB.
constexpr std::uintmax_t kMaxDataFileBytes = 16 * 1024 * 1024;

// Reads a data file (or a picture the data names) as ParseFile does: only a regular file of at
// most kMaxDataFileBytes, never waiting on a FIFO. Throws a DataError naming `shownName` and
// why it cannot be read.
std::string ReadDataFile(const std::filesystem::path& path, const std::string& shownName);

// Bad scene data. The message names the file, the JSON path and what was expected.
class DataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads one scene-data file: tracks where in the JSON it is, so every error can say so, and
// collects references to resolve once every file has been built.
class DataReader {
public:
    DataReader(std::string file, AssetLibrary& assets);

    const std::string& File() const { return _file; }
    AssetLibrary& Assets() const { return _assets; }
    std::string Path() const;

    [[noreturn]] void Fail(std::string_view expected) const;
    [[noreturn]] void Fail(std::string_view expected, const nlohmann::json& got) const;

    // Steps into a member or element for the length of a scope.
    class Scope {
    public:
        Scope(DataReader& reader, std::string key) : _reader(reader) {
            _reader._path.push_back(std::move(key));
        }
        ~Scope() { _reader._path.pop_back(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        DataReader& _reader;
    };
    Scope At(std::string key) { return Scope(*this, std::move(key)); }
    Scope At(size_t index) { return Scope(*this, std::to_string(index)); }

    // Object paths in this file are looked up from here: the template root for a template,
    // the list of top-level objects for the scene.
    void SetTemplateRoot(SceneObject* root) { _templateRoot = root; }
    void SetSceneRoots(const std::vector<SceneObject*>* roots) { _sceneRoots = roots; }
    SceneObject* FindObject(std::string_view path) const;

    // Runs `resolve` after all files are built; a failure there still names this position.
    void Defer(std::function<void(DataReader&)> resolve);
    void ResolveDeferred();

    // Loads the JSON a value stands for: itself, or the file an {"$include": "f.json"} names.
    // While the included value is read, errors name the included file.
    void ReadValue(const nlohmann::json& value,
                   const std::function<void(const nlohmann::json&)>& read);

    // Parses one data file, naming it `shownName` in errors. Only a regular file of at most
    // kMaxDataFileBytes is read. With `assets`, the file is noted as one the game loads.
    static nlohmann::json ParseFile(const std::filesystem::path& path, const std::string& shownName,
                                    AssetLibrary* assets = nullptr);

private:
    std::string _file;
    AssetLibrary& _assets;
    std::vector<std::string> _path;
    SceneObject* _templateRoot = nullptr;
    const std::vector<SceneObject*>* _sceneRoots = nullptr;
    struct Deferred {
        std::string file;
        std::vector<std::string> path;
        std::function<void(DataReader&)> resolve;
    };
    std::vector<Deferred> _deferred;
};

std::string JsonKind(const nlohmann::json& value);

}  // namespace host
