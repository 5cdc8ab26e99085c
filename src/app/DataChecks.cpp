/*
 * Checks the loaded scene and its templates against what the game's rules need, and throws a
 * DataError that names the file, the JSON path and the expected value at the first mismatch.
 * Checker first finds the level catalogue and the SceneResources in the scene, then checks the
 * resources, the levels and last the screens. The level checks look up piece templates in the
 * resources, so that order matters. Much of the code serves the messages: it works out from live
 * objects where their data was written.
 */
#include "app/DataChecks.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "app/UiDataChecks.h"
#include "host/data/DataReader.h"
#include "host/particles/ParticleEffect.h"
#include "host/physics/Collider.h"
#include "host/physics/Rigidbody.h"
#include "host/render/SpriteRenderer.h"
#include "pieces/ChainSaw.h"
#include "pieces/ColliderTriggerSetter.h"
#include "pieces/Destructor.h"
#include "pieces/GasolineBomb.h"
#include "pieces/Object.h"
#include "pieces/PaintBomb.h"
#include "pieces/RocketLauncher.h"
#include "pieces/Splatter.h"
#include "presentation/Message2.h"
#include "presentation/SceneResources.h"
#include "rules/LevelEnvironment.h"
#include "rules/LevelsParameters.h"
#include "rules/ObjectTypes.h"

namespace app {

namespace {

namespace fs = std::filesystem;

// Levels 1 to 14 must exist: moving on to the next level works in the groups 1-6, 7-10 and
// 11-14, and a missing level there would leave the player on the level-end screen.
constexpr int kCatalogueLevels = 14;
// Far past the real catalogue's values: a faster belt lets a piece go before it is in place
// (at 1e38 none is ever thrown), a larger time scale steps physics too coarsely.
constexpr float kMaxTransporterSpeed = 20.0f;
constexpr float kMaxTimeScale = 10.0f;
// An endless level with no lives would end at its first lost piece.
constexpr int32_t kMaxLifes = 99;
// A level draws from a list holding each type `chance` times; far past any real catalogue,
// a larger one would only exhaust memory.
constexpr int64_t kMaxDrawList = 10000;

// Never returns, so code after a failed test may use the pointer or value just tested. An empty
// path means the whole document and is shown as a single slash.
[[noreturn]] void Fail(const std::string& file, const std::string& path,
                       const std::string& expected) {
    throw host::DataError(file + ": " + (path.empty() ? "/" : path) + ": expected " + expected);
}

// A piece type as a message shows it: its name, or its number when it names no type.
std::string TypeText(game::ObjectTypes type) {
    const std::string_view name = game::Name(type);
    return name.empty() ? std::to_string(static_cast<int32_t>(type)) + " (no such type)"
                        : std::string(name);
}

// A stream drops trailing zeros, so a limit of 20 reads as 20 in a message, where std::to_string
// would give 20.000000.
std::string Number(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// The first component of type T in the scene, in scene-data order, with its JSON path.
template <class T>
struct Found {
    // Null when the search found nothing; the scene keeps ownership.
    T* component = nullptr;
    std::string path;
};

// Depth first: an object's own components come before its children, and a child's whole subtree
// before the next child. The path grows with the descent, for example
// /objects/2/children/0/components/1. The cast also accepts classes derived from T. Returning true
// stops the search at each level above, so the first match is kept.
template <class T>
bool Search(const host::SceneObject& object, const std::string& path, Found<T>& found) {
    const auto& components = object.Components();
    for (size_t j = 0; j < components.size(); ++j) {
        if (auto* t = dynamic_cast<T*>(components[j].get())) {
            found = {t, path + "/components/" + std::to_string(j)};
            return true;
        }
    }
    for (size_t c = 0; c < object.ChildCount(); ++c) {
        if (Search(object.Child(c), path + "/children/" + std::to_string(c), found)) {
            return true;
        }
    }
    return false;
}

// Roots are tried in list order, and the index of a root becomes the first number of the path.
// With no match the result has a null component and an empty path.
template <class T>
Found<T> FindInScene(const std::vector<std::unique_ptr<host::SceneObject>>& roots) {
    Found<T> found;
    for (size_t i = 0; i < roots.size(); ++i) {
        if (Search(*roots[i], "/objects/" + std::to_string(i), found)) {
            break;
        }
    }
    return found;
}

// JSON path of a component within a template, from the template's root.
std::string ComponentPath(const host::SceneObject& root, const host::Component& component) {
    // Filled from the component's object upwards, so the innermost index comes first. For
    // component 1 on child 2 of the root's child 0 it holds 2, 0; reading it backwards below gives
    // /children/0/children/2/components/1. A component on the root itself leaves it empty.
    std::vector<size_t> childIndices;
    const host::SceneObject* object = &component.Object();
    for (; object != &root && object->Parent(); object = object->Parent()) {
        const host::SceneObject& parent = *object->Parent();
        for (size_t c = 0; c < parent.ChildCount(); ++c) {
            if (&parent.Child(c) == object) {
                childIndices.push_back(c);
                break;
            }
        }
    }
    std::string path;
    for (auto it = childIndices.rbegin(); it != childIndices.rend(); ++it) {
        path += "/children/" + std::to_string(*it);
    }
    const auto& components = component.Object().Components();
    for (size_t j = 0; j < components.size(); ++j) {
        if (components[j].get() == &component) {
            path += "/components/" + std::to_string(j);
        }
    }
    return path;
}

// One run over one loaded scene. It keeps references to the assets and the roots, so both must
// outlive it. Run fills the fields that the later checks read, and the checks stop at the first
// failure by throwing.
class Checker {
public:
    // _sceneShown is built from the member because the parameter has already been moved from. That
    // works only while _sceneFile is declared before _sceneShown, since members are initialised in
    // declaration order.
    Checker(const host::AssetLibrary& assets,
            const std::vector<std::unique_ptr<host::SceneObject>>& roots, std::string sceneFile)
        : _assets(assets),
          _roots(roots),
          _sceneFile(std::move(sceneFile)),
          _sceneShown("data/" + _sceneFile) {}

    void Run() {
        const auto catalogue = FindInScene<game::LevelsParameters>(_roots);
        if (!catalogue.component) {
            Fail(_sceneShown, "/objects", "an object with a LevelsParameters component");
        }
        const auto resources = FindInScene<game::SceneResources>(_roots);
        if (!resources.component) {
            Fail(_sceneShown, "/objects", "an object with a SceneResources component");
        }
        // Must be set before any check runs: CheckResources and, through PieceTemplate,
        // CheckCatalogue read it without testing for null.
        _resources = resources.component;
        _resourcesPath = resources.path;
        CheckResources();
        // Has to come before CheckCatalogue, whose messages use the file and base path found here.
        LocateCatalogue(catalogue.path);
        CheckCatalogue(catalogue.component->Levels());
        CheckScreens(_roots, _sceneShown, _assets.DataDir());
    }

private:
    // Where the catalogue's records are written: an included file or the scene file itself.
    void LocateCatalogue(const std::string& componentPath) {
        // The starting assumption is that the records stand in the scene file, under the
        // component's _levels field. It stays in force when the field is missing or holds no
        // include.
        _levelsFile = _sceneShown;
        _levelsBase = componentPath + "/_levels";
        // The loaded components no longer show whether the list was included, so the scene's JSON
        // is read again to find out.
        const nlohmann::json scene =
            host::DataReader::ParseFile(_assets.DataDir() / _sceneFile, _sceneShown);
        const nlohmann::json::json_pointer pointer(_levelsBase);
        if (!scene.contains(pointer)) {
            return;
        }
        const nlohmann::json& levels = scene.at(pointer);
        if (levels.is_object() && levels.contains("$include") && levels["$include"].is_string()) {
            _levelsFile = "data/" + levels["$include"].get<std::string>();
            // An included file holds the list at its root, so the base becomes empty. A wrong time
            // scale in the fourth record is then reported at /3/timeScale of that file, instead of
            // under the component's path in the scene file.
            _levelsBase.clear();
        }
    }

    // The index counts from 0 as in the JSON list, so level 4 is found at index 3. The field may
    // itself be a longer path, such as objects/2/objectType.
    std::string LevelPath(size_t index, const std::string& field) const {
        return _levelsBase + "/" + std::to_string(index) + (field.empty() ? "" : "/" + field);
    }

    void CheckCatalogue(const std::vector<game::LevelParameters>& levels) {
        std::set<int32_t> seen;
        for (size_t i = 0; i < levels.size(); ++i) {
            const game::LevelParameters& level = levels[i];
            // Tested before the position so that a repeat gets its own message. Numbers 1, 2, 2
            // fail here at index 2, while 1, 2, 4 pass here and fail the next test, which expects
            // level 3.
            if (!seen.insert(level.levelNumber).second) {
                Fail(_levelsFile, LevelPath(i, "levelNumber"),
                     "a level number not used before, got " + std::to_string(level.levelNumber));
            }
            // The level choice reads each button's record by position.
            if (level.levelNumber != static_cast<int32_t>(i) + 1) {
                Fail(_levelsFile, LevelPath(i, "levelNumber"),
                     "level " + std::to_string(i + 1) +
                         " (levels count up from 1 in list order), got " +
                         std::to_string(level.levelNumber));
            }
            // Written as a negated range so that a NaN, for which both comparisons are false, is
            // refused too. The time scale test below has the same form for the same reason.
            if (!(level.transporterSpeed > 0 && level.transporterSpeed <= kMaxTransporterSpeed)) {
                Fail(_levelsFile, LevelPath(i, "transporterSpeed"),
                     "a conveyor speed above 0 and at most " + Number(kMaxTransporterSpeed) +
                         ", got " + Number(level.transporterSpeed));
            }
            if (!(level.timeScale > 0 && level.timeScale <= kMaxTimeScale)) {
                Fail(_levelsFile, LevelPath(i, "timeScale"),
                     "a time scale above 0 and at most " + Number(kMaxTimeScale) + ", got " +
                         Number(level.timeScale));
            }
            // The number of lives is checked for endless levels only; in other levels any value
            // passes.
            if (level.isEndless && (level.lifes < 1 || level.lifes > kMaxLifes)) {
                Fail(_levelsFile, LevelPath(i, "lifes"),
                     "from 1 to " + std::to_string(kMaxLifes) +
                         " lives for an endless level, got " + std::to_string(level.lifes));
            }
            // The belt moves by this much per second; at 0 or below it never reaches its ends.
            if (!(level.transporterSpeed + 1.0f - level.timeScale > 0)) {
                // Both values can be within their own ranges and still fail together: a speed of
                // 0.5 with a time scale of 2 gives 0.5 + 1 - 2 = -0.5.
                Fail(_levelsFile, LevelPath(i, "timeScale"),
                     "transporterSpeed + 1 - timeScale above 0, got timeScale " +
                         Number(level.timeScale) + " with transporterSpeed " +
                         Number(level.transporterSpeed));
            }
            // A level without a list is checked as an empty one, which then fails for having no
            // plain types.
            CheckPieceList(i, level.objects ? *level.objects : std::vector<game::LevelObject>{});
        }
        // The loop has already shown that the numbers run from 1 without gaps, so the size alone
        // proves that the needed levels exist. An empty catalogue skips the loop and fails here.
        // Further levels are allowed.
        if (levels.size() < kCatalogueLevels) {
            Fail(_levelsFile, _levelsBase,
                 "the levels 1 to " + std::to_string(kCatalogueLevels) + ", got " +
                     std::to_string(levels.size()) + (levels.size() == 1 ? " level" : " levels"));
        }
    }

    void CheckPieceList(size_t level, const std::vector<game::LevelObject>& objects) {
        // The draw redraws a third equal type in a row and a saw or dynamite among the first
        // five pieces; with fewer than two plain types it can find nothing to draw.
        std::set<game::ObjectTypes> plain;
        // Summed in 64 bits so that several very large chances cannot wrap round to a small total
        // before the comparison with the limit.
        int64_t draws = 0;  // the draw list holds each type `chance` times
        for (size_t k = 0; k < objects.size(); ++k) {
            const game::LevelObject& entry = objects[k];
            // Such an entry puts nothing in the draw list, so it needs no template and does not
            // count as a plain type.
            if (entry.chance < 1) {
                continue;
            }
            draws += entry.chance;
            if (entry.objectType != game::ObjectTypes::ChainSaw &&
                entry.objectType != game::ObjectTypes::Dinamit) {
                plain.insert(entry.objectType);
            }
            // A type without any entry in the resources gives null here. An entry with a null
            // template cannot be the cause, because CheckResources has refused those before the
            // levels are checked.
            if (!PieceTemplate(entry.objectType)) {
                Fail(_levelsFile, LevelPath(level, "objects/" + std::to_string(k) + "/objectType"),
                     "a type with a piece template in SceneResources objects, got " +
                         TypeText(entry.objectType));
            }
        }
        // The limit is on the sum, not on one entry: chances of 6000 and 5000 each fit, but their
        // total of 11000 fails.
        if (draws > kMaxDrawList) {
            Fail(_levelsFile, LevelPath(level, "objects"),
                 "chances that add up to at most " + std::to_string(kMaxDrawList) + ", got " +
                     std::to_string(draws));
        }
        // The set counts distinct types, so one type listed twice still counts once.
        if (plain.size() < 2) {
            Fail(_levelsFile, LevelPath(level, "objects"),
                 "at least two piece types other than ChainSaw and Dinamit with a chance of 1 or "
                 "more, got " +
                     std::to_string(plain.size()));
        }
    }

    // The template the conveyor would create for a type: the first entry of that type.
    host::SceneObject* PieceTemplate(game::ObjectTypes type) const {
        // When two entries share a type, the first one decides and later ones are never returned,
        // though CheckResources checks their templates as well.
        for (const game::ObjectStruct& entry : _resources->objects) {
            if (entry.objectType == type) {
                return entry.objectPrefab.Get();
            }
        }
        return nullptr;
    }

    // Checks the single templates first and then each entry of the piece list. The strings are the
    // JSON field names under the SceneResources component, used only in messages, so they must
    // follow the names in the data.
    void CheckResources() {
        CheckEnvironment();
        CheckEffect(_resources->ConfettiPrefab(), "_confettiPrefab", true);
        CheckEffect(_resources->ConfettiMergePrefab(), "_confettiMergePrefab", false);
        CheckEffect(_resources->EndLevelObjectDestroyPrefab(), "_endLevelObjectDestroyPrefab",
                    false);
        CheckEffect(_resources->PaintBombExplosionPrefab(), "_paintBombExplosionPrefab", false);
        CheckEffect(_resources->BoomPrefab(), "_boomPrefab", false);
        CheckEffect(_resources->DeadByChainSawPrefab(), "_deadByChainSawPrefab", false);
        CheckEffect(_resources->FireExplosionPrefab(), "_fireExplosionPrefab", false);
        CheckEffect(_resources->HitEffectPrefab(), "_hitEffectPrefab", false);
        CheckMessage();
        for (size_t k = 0; k < _resources->objects.size(); ++k) {
            CheckPieceTemplate(k, _resources->objects[k]);
        }
    }

    // A template of the resources' `field` with a T on its root, or a failure naming what is
    // missing.
    template <class T>
    struct Rooted {
        // Both references point into the template, which the caller does not own; only the file
        // name is a copy.
        const host::SceneObject& root;
        const T& component;
        std::string file;
    };
    template <class T>
    Rooted<T> RootComponent(const host::SceneObject* root, const std::string& field,
                            const std::string& what, const std::string& component) {
        // A null template is a mistake in the scene file's reference, so it is reported there. A
        // template that lacks the component is reported in its own file below. The null test must
        // come first because TemplateFile reads the root's name.
        if (!root) {
            Fail(_sceneShown, _resourcesPath + "/" + field, what + ", got null");
        }
        std::string file = TemplateFile(*root);
        const T* found = root->GetComponent<T>();
        if (!found) {
            Fail(file, "/components", component);
        }
        return {*root, *found, std::move(file)};
    }

    void CheckEnvironment() {
        const auto environment = RootComponent<game::LevelEnvironment>(
            _resources->LevelEnvironment(), "levelEnvironmentPrefab",
            "the level-environment template",
            "a LevelEnvironment component on the template's root");
        if (!environment.component.transporter) {
            Fail(environment.file,
                 ComponentPath(environment.root, environment.component) + "/transporter",
                 "the conveyor object of the environment, got null");
        }
    }

    void CheckMessage() {
        const auto message = RootComponent<game::Message2>(
            _resources->ScoreMessagePrefab(), "scoreMessagePrefab", "the score-message template",
            "a Message2 component on the score message's root");
        if (!message.component.messageText) {
            Fail(message.file, ComponentPath(message.root, message.component) + "/messageText",
                 "the message's WorldText, got null");
        }
    }

    // The effects are never removed by the game: each must end and remove itself. The
    // confetti is removed by the game and may keep running.
    void CheckEffect(const host::SceneObject* effect, const std::string& field,
                     bool removedByGame) {
        // The template must be present whoever removes the effect; only the checks on how it ends
        // are skipped for the confetti.
        if (!effect) {
            Fail(_sceneShown, _resourcesPath + "/" + field, "an effect template, got null");
        }
        if (removedByGame) {
            return;
        }
        const std::string file = TemplateFile(*effect);
        const auto* particles = effect->GetComponent<host::ParticleEffect>();
        if (!particles) {
            Fail(file, "/components", "a ParticleEffect on the effect's root that removes it");
        }
        // Both flags matter on the root: a looping effect would never end, and one without
        // destroyWhenDone would end but stay in the scene.
        if (particles->looping || !particles->destroyWhenDone) {
            Fail(file, ComponentPath(*effect, *particles),
                 "an effect that ends and removes itself (looping false, destroyWhenDone true)");
        }
        // The effect goes once all its emitters have ended; one that loops never ends.
        for (const auto* emitter : effect->GetComponentsInChildren<host::ParticleEffect>()) {
            if (emitter->looping) {
                Fail(file, ComponentPath(*effect, *emitter) + "/looping",
                     "false (the effect removes itself once every emitter has ended), got true");
            }
        }
    }

    // Tests run from the general to the particular: the template, its body, its Object, its
    // trigger setter, its colliders and last the special parts. Later steps use pointers that
    // earlier ones have shown not to be null.
    void CheckPieceTemplate(size_t index, const game::ObjectStruct& entry) {
        const std::string entryPath = _resourcesPath + "/objects/" + std::to_string(index);
        const host::SceneObject* piece = entry.objectPrefab.Get();
        if (!piece) {
            Fail(_sceneShown, entryPath + "/objectPrefab", "a piece template, got null");
        }
        const std::string file = TemplateFile(*piece);
        const auto* body = piece->GetComponent<host::Rigidbody>();
        if (!body) {
            Fail(file, "/components", "a Rigidbody on the piece's root");
        }
        if (!body->isKinematic) {
            Fail(file, ComponentPath(*piece, *body) + "/isKinematic",
                 "true (a piece rides the conveyor until it is thrown), got false");
        }
        const auto* object = piece->GetComponent<game::Object>();
        if (!object) {
            Fail(file, "/components", "an Object component on the piece's root");
        }
        // The entry's type is what the lookup goes by, while the created piece carries the type of
        // its Object. If they differed, asking for one type would produce another. The message
        // points at the entry in the scene file, not at the template.
        if (object->objectType != entry.objectType) {
            Fail(_sceneShown, entryPath + "/objectType",
                 "the type of the template's Object (" + TypeText(object->objectType) + "), got " +
                     TypeText(entry.objectType));
        }
        const auto* setter = piece->GetComponentInChildren<game::ColliderTriggerSetter>();
        if (!setter) {
            Fail(file, "/components", "a ColliderTriggerSetter on the piece or below it");
        }
        // A solid collider left out of the lists would stay on while the piece rides the belt.
        for (const host::Collider* collider : piece->GetComponentsInChildren<host::Collider>()) {
            // Triggers and disabled colliders are not solid on the belt, so they need no place in
            // the lists. The saw's blade is such a trigger and has its own checks in
            // CheckSpecials.
            if (collider->isTrigger || !collider->Enabled()) {
                continue;
            }
            if (!Listed(*setter, *collider)) {
                Fail(file, ComponentPath(*piece, *collider),
                     "a solid collider listed in the piece's ColliderTriggerSetter");
            }
        }
        CheckSpecials(file, *piece, *setter);
    }

    // The special pieces' parts. Their components hear the body's reports and are looked up
    // on the body's object, so they sit on the piece's root.
    void CheckSpecials(const std::string& file, const host::SceneObject& piece,
                       const game::ColliderTriggerSetter& setter) {
        // These run first because the lookups below search the root alone: a saw on a child object
        // would be missed there and its blade would go unchecked.
        OnRootOnly<game::ChainSaw>(file, piece, "ChainSaw");
        OnRootOnly<game::Destructor>(file, piece, "Destructor");
        OnRootOnly<game::GasolineBomb>(file, piece, "GasolineBomb");
        OnRootOnly<game::PaintBomb>(file, piece, "PaintBomb");
        OnRootOnly<game::Splatter>(file, piece, "Splatter");
        OnRootOnly<game::RocketLauncher>(file, piece, "RocketLauncher");
        // Most of these parts are optional, so a piece without the component skips its block. The
        // blade must belong to this piece, must be a trigger and must not be in the setter's
        // lists; the collider check in CheckPieceTemplate passes over triggers, so it does not
        // cover these rules.
        if (const auto* saw = piece.GetComponent<game::ChainSaw>()) {
            const std::string path = ComponentPath(piece, *saw) + "/sawCollider";
            const host::BoxCollider* blade = saw->sawCollider.Get();
            if (!blade || !PartOf(piece, blade->Object())) {
                Fail(file, path,
                     "the saw's blade, a BoxCollider of the saw, got " +
                         std::string(blade ? "one outside it" : "null"));
            }
            if (!blade->isTrigger) {
                Fail(file, path, "a blade that is a trigger volume (isTrigger true)");
            }
            if (Listed(setter, *blade)) {
                Fail(file, path,
                     "a blade the throw leaves off (not in the piece's ColliderTriggerSetter)");
            }
        }
        if (const auto* splatter = piece.GetComponent<game::Splatter>()) {
            const host::SceneObject* splat = splatter->splatSpriteObject.Get();
            // The null test comes first because the two tests after it use the object. The image
            // may sit on the piece's root or anywhere below it.
            if (!splat || !PartOf(piece, *splat) || !splat->GetComponent<host::SpriteRenderer>()) {
                Fail(file, ComponentPath(piece, *splatter) + "/splatSpriteObject",
                     "the splat image, an object of the piece with a SpriteRenderer");
            }
        }
        if (const auto* rocket = piece.GetComponent<game::RocketLauncher>()) {
            const host::ParticleEffect* smoke = rocket->rocketSmoke.Get();
            if (!smoke || !PartOf(piece, smoke->Object())) {
                Fail(file, ComponentPath(piece, *rocket) + "/rocketSmoke",
                     "the rocket's smoke, a ParticleEffect of the piece");
            }
        }
        // Both kinds of can have a radius of their own, read from separate component types, and
        // share one rule.
        if (const auto* can = piece.GetComponent<game::GasolineBomb>()) {
            CheckRadius(file, ComponentPath(piece, *can), can->explosionRadius);
        }
        if (const auto* can = piece.GetComponent<game::PaintBomb>()) {
            CheckRadius(file, ComponentPath(piece, *can), can->explosionRadius);
        }
    }

    template <class T>
    static void OnRootOnly(const std::string& file, const host::SceneObject& piece,
                           const char* name) {
        // Looks through the whole piece and refuses a T whose object is not the root, compared by
        // address. A piece without any T passes.
        for (const T* component : piece.GetComponentsInChildren<T>()) {
            if (&component->Object() != &piece) {
                Fail(file, ComponentPath(piece, *component),
                     std::string(name) + " on the piece's root, where the body's reports reach it");
            }
        }
    }

    // The root counts as part of its own piece; the descendant test alone is not relied on for
    // that case.
    static bool PartOf(const host::SceneObject& piece, const host::SceneObject& object) {
        return &object == &piece || object.IsDescendantOf(piece);
    }

    // Zero, negative and NaN radii fail, the last because the comparison is negated.
    static void CheckRadius(const std::string& file, const std::string& path, float radius) {
        if (!(radius > 0)) {
            Fail(file, path + "/explosionRadius",
                 "an explosion radius above 0, got " + Number(radius));
        }
    }

    // The three lists hold different collider types, so each pointer is converted to the common
    // base before the addresses are compared. An empty reference in a list gives null and matches
    // nothing.
    static bool Listed(const game::ColliderTriggerSetter& setter, const host::Collider& collider) {
        auto in = [&collider](const auto& list) {
            return std::any_of(list.begin(), list.end(), [&collider](const auto& ref) {
                return static_cast<const host::Collider*>(ref.Get()) == &collider;
            });
        };
        return in(setter.boxColliders) || in(setter.meshColliders) || in(setter.sphereColliders);
    }

    // The file a template was read from, as the loader names it.
    std::string TemplateFile(const host::SceneObject& root) {
        // The table is filled on the first call and reused, so the template files are parsed again
        // once and not for each piece. If no file was found it stays empty and the next call looks
        // again.
        if (_templateFiles.empty()) {
            const fs::path dir = _assets.DataDir() / "templates";
            // With the error code, a directory that cannot be opened gives an empty range instead
            // of an exception, and messages fall back to the template's name.
            std::error_code ec;
            std::vector<fs::path> files;
            for (const auto& entry : fs::directory_iterator(dir, ec)) {
                if (entry.path().extension() == ".json") {
                    files.push_back(entry.path());
                }
            }
            // Directory order is not specified. Sorting, together with emplace keeping the first
            // entry for a name, makes the same file win on each run when two files give the same
            // name.
            std::sort(files.begin(), files.end());
            for (const fs::path& path : files) {
                const std::string shown = "data/templates/" + path.filename().string();
                const nlohmann::json json = host::DataReader::ParseFile(path, shown);
                // The file's stem serves as the name unless the JSON has a name string of its own,
                // which replaces it. The lookup below goes by the root object's name.
                std::string name = path.stem().string();
                if (json.is_object() && json.contains("name") && json["name"].is_string()) {
                    name = json["name"].get<std::string>();
                }
                _templateFiles.emplace(name, shown);
            }
        }
        const auto it = _templateFiles.find(root.Name());
        return it != _templateFiles.end() ? it->second : "template " + root.Name();
    }

    const host::AssetLibrary& _assets;
    const std::vector<std::unique_ptr<host::SceneObject>>& _roots;
    std::string _sceneFile;
    std::string _sceneShown;
    // Not owned; it points into the scene and stays null until Run has found the component.
    const game::SceneResources* _resources = nullptr;
    std::string _resourcesPath;
    // Where level messages point. Both this and the base path are set by LocateCatalogue, and an
    // empty base means that the list is the whole file.
    std::string _levelsFile;
    std::string _levelsBase;
    std::map<std::string, std::string> _templateFiles;
};

}  // namespace

// Returns quietly when the data passes. The checker lives only for this call, so its references to
// the assets and roots do not outlast it.
void CheckGameData(const host::AssetLibrary& assets,
                   const std::vector<std::unique_ptr<host::SceneObject>>& roots,
                   const std::string& sceneFile) {
    Checker(assets, roots, sceneFile).Run();
}

}  // namespace app
