#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/data/AssetLibrary.h"
#include "host/data/DataReader.h"
#include "host/scene/ComponentType.h"
#include "host/scene/Layers.h"

namespace host {

class Scene;

// Builds objects and templates from the JSON scene data through the component registry.
//
//   object:    {"name": "...", "tag": "...", "layer": "...", "active": true,
//               "position": [x, y, z], "rotation": [x, y, z] (degrees), "scale": [x, y, z] | s,
//               "components": [component...], "children": [object...]}
//   component: {"type": "RegisteredName", "enabled": true, "<field>": value, ...}
//   reference: "path/of/object" | {"object": path} | {"template": name} | {"image": name}
//   any value, objects and children too: {"$include": "file.json"} reads that file in its
//              place; object paths in it still name objects of the file that includes it
//
// Object paths name an object of the same file: from the template root in a template
// ("." is the root itself), from the top-level objects in the scene.
// Every error is a DataError naming the file, the JSON path and what was expected; nothing
// reaches a scene until the whole data set has been read and its references resolved.
class SceneLoader {
public:
    // Component types come from TypeRegistry::Global(), where every type is registered.
    explicit SceneLoader(AssetLibrary& assets) : _assets(assets) {}

    // data/images.json (if present), every data/templates/*.json, then data/scene.json.
    // The scene's objects are returned, not yet alive; Scene::AdoptAll brings them to life.
    std::vector<std::unique_ptr<SceneObject>> LoadAll(const std::string& sceneFile = "scene.json");

    void LoadImages(const std::filesystem::path& file);
    SceneObject& LoadTemplate(const std::filesystem::path& file);
    std::vector<std::unique_ptr<SceneObject>> LoadSceneFile(const std::filesystem::path& file);
    // Resolves the references of everything read so far.
    void Resolve();

    // A scene source for Scene::LoadScene: build index i reads sceneFiles[i] anew, with the
    // templates already in `assets`.
    static std::function<std::vector<std::unique_ptr<SceneObject>>(int)> SourceFor(
        AssetLibrary& assets, std::vector<std::string> sceneFiles);

    // Reads one object tree from JSON already in memory (tests).
    std::unique_ptr<SceneObject> BuildObject(const nlohmann::json& json, DataReader& reader);

private:
    std::string Shown(const std::filesystem::path& file) const;
    void ReadComponent(SceneObject& object, const nlohmann::json& json, DataReader& reader);

    AssetLibrary& _assets;
    std::vector<std::unique_ptr<DataReader>> _readers;
    std::vector<std::unique_ptr<std::vector<SceneObject*>>> _sceneRootLists;
};

}  // namespace host
