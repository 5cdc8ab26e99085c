/*
 * Owns the templates and sprites by name, handing out pointers and references that stay valid as
 * more are added, and records which data files were read.
 */
#include "host/data/AssetLibrary.h"

namespace host {

SceneObject* AssetLibrary::FindTemplate(std::string_view name) const {
    auto it = _templates.find(name);
    return it == _templates.end() ? nullptr : it->second.get();
}

SceneObject& AssetLibrary::AddTemplate(std::unique_ptr<SceneObject> root) {
    // An existing template of this name is destroyed when its slot is reassigned, so pointers to
    // it end there.
    auto& slot = _templates[root->Name()];
    slot = std::move(root);
    return *slot;
}

std::vector<std::string> AssetLibrary::TemplateNames() const {
    std::vector<std::string> names;
    for (const auto& [name, root] : _templates) {
        names.push_back(name);
    }
    return names;
}

const Sprite* AssetLibrary::FindSprite(std::string_view name) const {
    auto it = _sprites.find(name);
    return it == _sprites.end() ? nullptr : it->second.get();
}

const Sprite& AssetLibrary::AddSprite(Sprite sprite) {
    // The key is copied before the sprite is moved from.
    auto& slot = _sprites[sprite.name];
    slot = std::make_unique<Sprite>(std::move(sprite));
    return *slot;
}

std::vector<const Sprite*> AssetLibrary::Sprites() const {
    std::vector<const Sprite*> sprites;
    for (const auto& [name, sprite] : _sprites) {
        sprites.push_back(sprite.get());
    }
    return sprites;
}

void AssetLibrary::NoteFile(const std::filesystem::path& file) {
    // Works on the path text alone, without touching the disk. With a data folder "data",
    // "data/a/../b.json" is noted as "b.json"; the set drops repeats.
    _loadedFiles.insert(
        file.lexically_normal().lexically_relative(_dataDir.lexically_normal()).generic_string());
}

}  // namespace host
