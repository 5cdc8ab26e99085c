#pragma once

#include <filesystem>
#include <map>
#include <memory>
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

private:
    std::filesystem::path _dataDir;
    std::map<std::string, std::unique_ptr<SceneObject>, std::less<>> _templates;
    std::map<std::string, std::unique_ptr<Sprite>, std::less<>> _sprites;
};

}  // namespace host
