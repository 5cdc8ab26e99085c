/*
 * Turns the JSON data files into sprites, templates and scene objects, with components made and
 * filled through the type registry. Each file gets its own DataReader, which tracks the place in
 * the JSON for error messages; BuildObject walks one object's members, handing components to
 * ReadComponent and calling itself for children. References wait for Resolve, because they may
 * name something that is read later, so the loader keeps the readers and the lists of scene roots
 * until then. A fault throws, and the unique_ptrs free the objects still being built.
 */
#include "host/data/SceneLoader.h"

#include <algorithm>
#include <stdexcept>

#include "host/data/FieldTraits.h"
#include "host/scene/Component.h"
#include "host/scene/SceneObject.h"

namespace host {

namespace {
// Far past any playfield, and small enough that physics and drawing keep their precision.
const Range kPositionRange = Range::Within(1e5);
// A zero or negative scale would flatten or mirror colliders the physics cannot take.
const Range kScaleRange = Range::Above(0, 1e4);
// Source pixels of a picture: far past any real one, and small enough that a picture drawn at
// the largest screen's scale stays a size memory can hold.
const Range kImagePixels = Range::From(0, 4096);
const Range kImageScale = Range::Above(0, 1e4);
const Range kPivotRange = Range::Within(100);
}  // namespace

// With /game/data as the data directory, /game/data/templates/coin.json is shown as
// data/templates/coin.json. The prefix is the fixed word data, whatever the directory itself is
// called.
std::string SceneLoader::Shown(const std::filesystem::path& file) const {
    // Lexically first: a link among the data files is named where it is, not where it leads.
    const auto lexical =
        file.lexically_normal().lexically_relative(_assets.DataDir().lexically_normal());
    // A result that starts with ".." leaves the data directory, and an empty one means that no
    // relative path exists, as between an absolute and a relative path.
    if (!lexical.empty() && !lexical.native().starts_with("..")) {
        return "data/" + lexical.generic_string();
    }
    // The second try resolves links in both paths, so a file keeps its short name even if the data
    // directory was reached by another route. An error here does not throw; the path is then shown
    // as it was given.
    std::error_code ec;
    auto rel = std::filesystem::relative(file, _assets.DataDir(), ec);
    if (ec || rel.empty() || rel.native().starts_with("..")) {
        return file.string();
    }
    return "data/" + rel.generic_string();
}

// One Resolve at the end covers templates and scene together, so a template may refer to another
// whose file sorts after it. If anything throws, the roots are freed and the caller gets no
// objects.
std::vector<std::unique_ptr<SceneObject>> SceneLoader::LoadAll(const std::string& sceneFile) {
    namespace fs = std::filesystem;
    const auto dir = _assets.DataDir();
    std::error_code ec;
    // Only a file that is certainly absent is skipped. If its status cannot be read for another
    // reason, LoadImages still runs, so the problem is reported instead of passing for a game
    // without images.
    if (fs::status(dir / "images.json", ec).type() != fs::file_type::not_found) {
        LoadImages(dir / "images.json");
    }
    std::vector<fs::path> templates;
    const fs::path templateDir = dir / "templates";
    const auto cannotRead = [&](const std::error_code& why) {
        return DataError(Shown(templateDir) + ": cannot be read (" + why.message() + ")");
    };
    if (fs::is_directory(templateDir, ec)) {
        fs::directory_iterator it(templateDir, ec);
        for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
            if (it->path().extension() == ".json") {
                templates.push_back(it->path());
            }
        }
        // On an error increment(ec) makes the iterator equal to the end, so the loop simply stops.
        // Without this check a directory read halfway would pass for a smaller set of templates.
        if (ec) {
            throw cannotRead(ec);
        }
    } else if (ec && ec != std::errc::no_such_file_or_directory) {
        // A missing directory just means that there are no templates; any other failure must not
        // be mistaken for that.
        throw cannotRead(ec);
    }
    std::sort(templates.begin(), templates.end());  // a stable order for errors and ids
    for (const auto& t : templates) {
        LoadTemplate(t);
    }
    auto roots = LoadSceneFile(dir / sceneFile);
    Resolve();
    return roots;
}

// The returned function keeps a reference to `assets`, so the library must outlive it; the file
// names are moved into it. An index outside the list throws std::out_of_range.
std::function<std::vector<std::unique_ptr<SceneObject>>(int)> SceneLoader::SourceFor(
    AssetLibrary& assets, std::vector<std::string> sceneFiles) {
    return [&assets, files = std::move(sceneFiles)](int index) {
        if (index < 0 || static_cast<size_t>(index) >= files.size()) {
            throw std::out_of_range("no scene with build index " + std::to_string(index));
        }
        // A new loader for each call holds only this scene's reader, so Resolve does not go over
        // the templates or earlier scenes again. The reader and the root list die with the loader,
        // which is why Resolve must come before the return.
        SceneLoader loader(assets);
        auto roots = loader.LoadSceneFile(assets.DataDir() / files[static_cast<size_t>(index)]);
        loader.Resolve();
        return roots;
    };
}

// Each image is passed to the library as soon as it has been read, so when a later one is faulty,
// those before it have already been added.
void SceneLoader::LoadImages(const std::filesystem::path& file) {
    const std::string shown = Shown(file);
    nlohmann::json json = DataReader::ParseFile(file, shown, &_assets);
    DataReader reader(shown, _assets);
    if (!json.is_object()) {
        reader.Fail("an object of images by name", json);
    }
    for (auto it = json.begin(); it != json.end(); ++it) {
        // The scope lasts for this iteration, so a failure inside it names this image; the one for
        // the member below adds a further step to the path.
        auto scope = reader.At(it.key());
        const auto& v = it.value();
        if (!v.is_object()) {
            reader.Fail("{\"texture\": file, \"rect\": [x, y, w, h]}", v);
        }
        // Members left out of the JSON keep the values that Sprite starts with.
        Sprite sprite;
        sprite.name = it.key();
        for (auto m = v.begin(); m != v.end(); ++m) {
            auto member = reader.At(m.key());
            if (m.key() == "texture") {
                FieldTraits<std::string>::Load(sprite.texture, m.value(), reader);
            } else if (m.key() == "rect") {
                FieldTraits<glm::vec4>::Load(sprite.rect, m.value(), reader);
                detail::CheckRange(sprite.rect, m.value(), reader, kImagePixels);
                // The range check accepts 0 because x and y may be 0, so the width (z) and height
                // (w) need this stricter test: [0, 0, 16, 16] passes, [0, 0, 0, 16] does not.
                if (sprite.rect.z <= 0 || sprite.rect.w <= 0) {
                    reader.Fail("a positive width and height", m.value());
                }
            } else if (m.key() == "pivot") {
                FieldTraits<glm::vec2>::Load(sprite.pivot, m.value(), reader);
                detail::CheckRange(sprite.pivot, m.value(), reader, kPivotRange);
            } else if (m.key() == "pixelsPerUnit") {
                FieldTraits<float>::Load(sprite.pixelsPerUnit, m.value(), reader);
                detail::CheckRange(sprite.pixelsPerUnit, m.value(), reader, kImageScale);
            } else if (m.key() == "border") {
                FieldTraits<glm::vec4>::Load(sprite.border, m.value(), reader);
                detail::CheckRange(sprite.border, m.value(), reader, kImagePixels);
            } else {
                // Unknown members are refused, so a misspelt "pivto" is reported and not silently
                // ignored.
                reader.Fail("one of texture, rect, pivot, pixelsPerUnit, border");
            }
        }
        _assets.AddSprite(std::move(sprite));
    }
}

SceneObject& SceneLoader::LoadTemplate(const std::filesystem::path& file) {
    const std::string shown = Shown(file);
    nlohmann::json json = DataReader::ParseFile(file, shown, &_assets);
    // On the heap because the reader must outlive this call: _readers keeps it for Resolve, and
    // its address stays the same when that vector grows.
    auto reader = std::make_unique<DataReader>(shown, _assets);
    // Without a name of its own the template takes the file's: coin.json gives "coin". This has to
    // happen before BuildObject, which refuses an object without a name.
    if (json.is_object() && !json.contains("name")) {
        json["name"] = file.stem().string();
    }
    auto root = BuildObject(json, *reader);
    // Checked before AddTemplate, so a duplicate never reaches the library. Reading json["name"]
    // is fine here, since BuildObject has already insisted on a non-empty string.
    if (_assets.FindTemplate(root->Name())) {
        auto scope = reader->At("name");
        reader->Fail("a template name not used by another template", json["name"]);
    }
    SceneObject& added = _assets.AddTemplate(std::move(root));
    // The root now belongs to the library, so the reader gets the address of the object stored
    // there; object paths in this file start from it.
    reader->SetTemplateRoot(&added);
    _readers.push_back(std::move(reader));
    return added;
}

// The caller must keep the returned objects alive until Resolve has run, because the reader's root
// list holds plain pointers to them.
std::vector<std::unique_ptr<SceneObject>> SceneLoader::LoadSceneFile(
    const std::filesystem::path& file) {
    const std::string shown = Shown(file);
    nlohmann::json json = DataReader::ParseFile(file, shown, &_assets);
    auto reader = std::make_unique<DataReader>(shown, _assets);
    // The order of the tests matters: json["objects"] is looked up only once json is known to be
    // an object that has that member.
    if (!json.is_object() || !json.contains("objects") || !json["objects"].is_array()) {
        reader->Fail("{\"objects\": [object, ...]}", json);
    }
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (it.key() != "objects") {
            auto scope = reader->At(it.key());
            reader->Fail("only the member \"objects\"");
        }
    }
    std::vector<std::unique_ptr<SceneObject>> roots;
    // The reader is given a plain pointer to this list, so it lives on the heap; moving its
    // unique_ptr into _sceneRootLists later leaves the address unchanged.
    auto list = std::make_unique<std::vector<SceneObject*>>();
    auto objects = reader->At("objects");
    const auto& array = json["objects"];
    for (size_t i = 0; i < array.size(); ++i) {
        auto scope = reader->At(i);
        // ReadValue passes on the object to build, which comes from another file when the element
        // is an $include.
        reader->ReadValue(array[i], [&](const nlohmann::json& object) {
            roots.push_back(BuildObject(object, *reader));
        });
        // Counts on the callback having run, so that the last root is the one built from this
        // element.
        list->push_back(roots.back().get());
    }
    reader->SetSceneRoots(list.get());
    _sceneRootLists.push_back(std::move(list));
    _readers.push_back(std::move(reader));
    return roots;
}

// Goes through the readers in the order they were read and keeps them afterwards, so a later call
// visits them again.
void SceneLoader::Resolve() {
    for (auto& reader : _readers) {
        reader->ResolveDeferred();
    }
}

// The caller owns the returned tree. If a member fails, the exception frees this object along with
// the children and components it already has.
std::unique_ptr<SceneObject> SceneLoader::BuildObject(const nlohmann::json& json,
                                                      DataReader& reader) {
    if (!json.is_object()) {
        reader.Fail("an object description", json);
    }
    // The name is checked ahead of the loop because the constructor needs it, and the loop then
    // skips it.
    if (!json.contains("name") || !json["name"].is_string() ||
        json["name"].get<std::string>().empty()) {
        auto scope = reader.At("name");
        reader.Fail("a non-empty name", json.contains("name") ? json["name"] : nlohmann::json());
    }
    auto object = std::make_unique<SceneObject>(json["name"].get<std::string>());
    // nlohmann::json keeps members sorted by key, so they are applied alphabetically, whatever
    // their order in the file: children are built before components, and both before the position
    // is set.
    for (auto it = json.begin(); it != json.end(); ++it) {
        const std::string& key = it.key();
        const auto& v = it.value();
        auto scope = reader.At(key);
        if (key == "name") {
            continue;
        } else if (key == "tag") {
            std::string tag;
            FieldTraits<std::string>::Load(tag, v, reader);
            object->SetTag(tag);
        } else if (key == "layer") {
            std::string name;
            FieldTraits<std::string>::Load(name, v, reader);
            const int layer = Layers::NameToLayer(name);
            if (layer < 0) {
                reader.Fail("one of at most 32 layer names", v);
            }
            object->SetLayer(layer);
        } else if (key == "active") {
            bool active = true;
            FieldTraits<bool>::Load(active, v, reader);
            object->SetActive(active);
        } else if (key == "position") {
            glm::vec3 p;
            FieldTraits<glm::vec3>::Load(p, v, reader);
            detail::CheckRange(p, v, reader, kPositionRange);
            object->SetLocalPosition(p);
        } else if (key == "rotation") {
            glm::quat q;
            FieldTraits<glm::quat>::Load(q, v, reader);
            object->SetLocalRotation(q);
        } else if (key == "scale") {
            glm::vec3 s;
            // A single number scales all axes alike: 2 becomes (2, 2, 2). Either form must be
            // above 0 on each axis.
            if (v.is_number()) {
                float f;
                FieldTraits<float>::Load(f, v, reader);
                detail::CheckRange(f, v, reader, kScaleRange);
                s = glm::vec3(f);
            } else {
                FieldTraits<glm::vec3>::Load(s, v, reader);
                detail::CheckRange(s, v, reader, kScaleRange);
            }
            object->SetLocalScale(s);
        } else if (key == "components") {
            if (!v.is_array()) {
                reader.Fail("an array of components", v);
            }
            for (size_t i = 0; i < v.size(); ++i) {
                auto at = reader.At(i);
                ReadComponent(*object, v[i], reader);
            }
        } else if (key == "children") {
            if (!v.is_array()) {
                reader.Fail("an array of objects", v);
            }
            for (size_t i = 0; i < v.size(); ++i) {
                auto at = reader.At(i);
                // Children may be includes as well; the same reader goes down with them, so their
                // object paths still belong to the including file.
                reader.ReadValue(v[i], [&](const nlohmann::json& child) {
                    object->AddChild(BuildObject(child, reader));
                });
            }
        } else {
            reader.Fail(
                "one of name, tag, layer, active, position, rotation, scale, components, "
                "children");
        }
    }
    return object;
}

// The component is filled completely before the object receives it, so a bad field leaves the
// object without a half-read component. Components are added in the order of the JSON array.
void SceneLoader::ReadComponent(SceneObject& object, const nlohmann::json& json,
                                DataReader& reader) {
    if (!json.is_object()) {
        reader.Fail("a component description", json);
    }
    if (!json.contains("type") || !json["type"].is_string()) {
        auto scope = reader.At("type");
        reader.Fail("the name of a component type",
                    json.contains("type") ? json["type"] : nlohmann::json());
    }
    const std::string typeName = json["type"].get<std::string>();
    const ComponentType* type = TypeRegistry::Global().Find(typeName);
    // A type that is registered without a create function cannot be built from data, so it gets
    // the same message as an unknown name.
    if (!type || !type->create) {
        auto scope = reader.At("type");
        reader.Fail("the name of a component type", json["type"]);
    }
    std::unique_ptr<Component> component = type->create();
    for (auto it = json.begin(); it != json.end(); ++it) {
        const std::string& key = it.key();
        if (key == "type") {
            continue;
        }
        auto scope = reader.At(key);
        // Handled ahead of the field lookup, so a registered field called "enabled" would never be
        // reached from data.
        if (key == "enabled") {
            bool enabled = true;
            FieldTraits<bool>::Load(enabled, it.value(), reader);
            component->SetEnabled(enabled);
            continue;
        }
        const FieldInfo* field = type->FindField(key);
        if (!field) {
            reader.Fail("a field of " + typeName);
        }
        // The field's own loader converts the value and writes it into the component.
        field->load(*component, it.value(), reader);
    }
    object.AddComponent(std::move(component));
}

}  // namespace host
