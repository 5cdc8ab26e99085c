#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/render/Sprite.h"
#include "host/scene/SceneObject.h"

namespace host {

// Templates and images of the scene data. It outlives every scene made from it, so scenes
// and components may keep plain pointers to its contents.
class AssetLibrary {
public:
    explicit AssetLibrary(std::filesystem::path dataDir = {}) : _dataDir(std::move(dataDir)) {}

    const std::filesystem::path& DataDir() const { return _dataDir; }

    SceneObject* FindTemplate(std::string_view name) const;
    SceneObject& AddTemplate(std::unique_ptr<SceneObject> root);
    std::vector<std::string> TemplateNames() const;

    const Sprite* FindSprite(std::string_view name) const;
    const Sprite& AddSprite(Sprite sprite);
    std::vector<const Sprite*> Sprites() const;  // by name

    // The data files read so far, as paths relative to the data folder ("templates/Pan.json"):
    // what the game depends on, so what a digest of the data covers.
    void NoteFile(const std::filesystem::path& file);
    const std::set<std::string>& LoadedFiles() const { return _loadedFiles; }

private:
    std::filesystem::path _dataDir;
    std::map<std::string, std::unique_ptr<SceneObject>, std::less<>> _templates;
    std::map<std::string, std::unique_ptr<Sprite>, std::less<>> _sprites;
    std::set<std::string> _loadedFiles;
};

}  // namespace host
