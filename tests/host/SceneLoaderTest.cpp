/*
 * These tests write small JSON data folders to a temporary directory, load them, and check both
 * the objects that come out and the error text when the data is wrong. The good-data tests go
 * through a HeadlessContext and inspect its scene and assets, while the others build an
 * AssetLibrary on the folder and call LoadAll on a SceneLoader that uses it. Two component types
 * defined here receive the values, and they must be registered by name before data that mentions
 * them is read. The bad-data tests are table driven: a working set of files is written first, a
 * case overwrites or adds files, and the start of the resulting DataError is compared.
 */
#include "host/data/SceneLoader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/data/AssetLibrary.h"
#include "host/data/DataReader.h"
#include "host/data/FieldTraits.h"
#include "host/scene/Component.h"
#include "host/scene/ComponentType.h"
#include "host/scene/Layers.h"
#include "host/scene/Scene.h"
#include "host/scene/SceneObject.h"
#include "host/testing/HeadlessContext.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using testing::StartsWith;

// The values count up from 0, so scene data can give Blue as the number 2 as well as by name, and
// 3 would be past the last one.
enum class Shade { Red, Green, Blue };

// Looks the name up exactly, so case matters and "blue" is not found. On failure it returns false
// and leaves out as it was, so a caller must check the result before using the value.
bool ParseEnum(std::string_view name, Shade& out) {
    // Built once, on the first call. The keys are views of string literals, which live as long as
    // the program, so the map never holds a dangling view.
    static const std::map<std::string_view, Shade> names{
        {"Red", Shade::Red}, {"Green", Shade::Green}, {"Blue", Shade::Blue}};
    auto it = names.find(name);
    if (it == names.end()) {
        return false;
    }
    out = it->second;
    return true;
}

// A plain record, not a component, used as the element type of LoaderProbe::steps to test arrays
// of nested objects.
struct Step {
    int32_t count = 0;
    // A default that is not blank lets a test tell a member that kept its default from one that
    // was set to an empty string.
    std::string label = "none";
    static void Describe(RecordBuilder<Step>& b) {
        b.Field("count", &Step::count).Field("label", &Step::label);
    }
};

// The component that typed references are aimed at. Its id shows which one was reached: 7 on the
// Box template and its copies, 3 on Board in the scene.
class LoaderTarget : public Component {
public:
    int32_t id = 0;
    static void Describe(TypeBuilder<LoaderTarget>& b) { b.Field("id", &LoaderTarget::id); }
};

// One field of every kind scene data can hold.
class LoaderProbe : public Component {
public:
    int32_t count = 0;
    float weight = 0;
    bool flag = false;
    std::string label;
    glm::vec3 offset{0.0f};
    glm::vec4 color{0.0f};
    // glm's constructor takes w first, so this is the identity rotation. In JSON the field is
    // written as three Euler angles in degrees instead, and four numbers are rejected.
    glm::quat turn{1.0f, 0.0f, 0.0f, 0.0f};
    Shade shade = Shade::Red;
    // Written in JSON as a path string or as {"object": path}. In a scene the path starts with the
    // name of a root object.
    Ref<SceneObject> other;
    // Written like an object path, but it resolves to the LoaderTarget on the object found there.
    // A path to an object without one is an error.
    Ref<LoaderTarget> target;
    // Has the same C++ type as other; only the JSON form {"template": name} makes it point at a
    // template and not at an object in the scene.
    Ref<SceneObject> spawn;
    // Points at the sprite held by the asset library, and a test compares it with FindSprite by
    // address. The component does not own it.
    const Sprite* icon = nullptr;
    std::vector<int32_t> counts;
    std::vector<Step> steps;

    // Ties each JSON key to a member. A key that is not listed here is reported as an unknown
    // field, so a new member needs its own Field call before data can set it.
    static void Describe(TypeBuilder<LoaderProbe>& b) {
        b.Field("count", &LoaderProbe::count)
            .Field("weight", &LoaderProbe::weight)
            .Field("flag", &LoaderProbe::flag)
            .Field("label", &LoaderProbe::label)
            .Field("offset", &LoaderProbe::offset)
            .Field("color", &LoaderProbe::color)
            .Field("turn", &LoaderProbe::turn)
            .Field("shade", &LoaderProbe::shade)
            .Field("other", &LoaderProbe::other)
            .Field("target", &LoaderProbe::target)
            .Field("spawn", &LoaderProbe::spawn)
            .Field("icon", &LoaderProbe::icon)
            .Field("counts", &LoaderProbe::counts)
            .Field("steps", &LoaderProbe::steps);
    }
};

// Compares by distance with a fixed tolerance of 0.00001. Rotated vectors need this because the
// sine and cosine of 90 degrees in radians are not exact in floating point. It suits the small
// coordinates used here, as the tolerance does not grow with the values.
bool Near(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(a - b) < 1e-5f;
}

// A data folder of its own for each test, removed afterwards.
class SceneLoaderTest : public testing::Test {
protected:
    // GoogleTest runs this before the first test of each suite that inherits it, so the types are
    // known before a fixture is built or a file is read. With several suites in one process the
    // same two names are registered again.
    static void SetUpTestSuite() {
        TypeRegistry::Global().Register<LoaderTarget>("LoaderTarget");
        TypeRegistry::Global().Register<LoaderProbe>("LoaderProbe");
    }
    void SetUp() override {
        // The process id keeps test programs running in parallel apart, and the random number
        // separates the tests within one process, since this runs once for each test.
        _root = fs::temp_directory_path() / ("heapfall-loader-" + std::to_string(getpid()) + "-" +
                                             std::to_string(std::random_device{}()));
        // Creates the root as well as the data folder below it, so a test that writes nothing
        // still has an empty folder to load from.
        fs::create_directories(Data());
    }
    void TearDown() override {
        // The overload that takes an error code does not throw for file system errors, so a folder
        // that can't be deleted does not fail the test.
        std::error_code ec;
        fs::remove_all(_root, ec);
    }

    // The folder's own name matters: the expected messages begin with "data/", followed by the
    // path inside this folder, and the temporary directory above it does not appear.
    fs::path Data() const { return _root / "data"; }
    // Replaces the file if it exists, which is how a test breaks one file of a set already
    // written. Names may contain folders, such as "templates/Box.json", and those are created on
    // the way.
    void Write(const std::string& file, const std::string& text) const {
        const fs::path path = Data() / file;
        fs::create_directories(path.parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and can be read straight away. Binary mode keeps line ends as written, so the
        // line and column numbers in the expected messages hold.
        std::ofstream(path, std::ios::binary) << text;
    }
    void WriteGoodData() const;

private:
    fs::path _root;
};

// Templates whose references point inside themselves; a scene that points forwards,
// backwards, into templates and at images.
void SceneLoaderTest::WriteGoodData() const {
    auto w = [&](const char* file, const char* text) { Write(file, text); };
    // No atlas.png is written to the folder, so the texture has to be taken as a name and not
    // opened. The rect is x, y, width and height.
    w("images.json", R"({"crate": {"texture": "atlas.png", "rect": [0, 0, 64, 32],
                          "pivot": [0.5, 0], "pixelsPerUnit": 32}})");
    // Paths in a template start below its root, so the Handle is "Lid/Handle" without "Box", and
    // "." is the root itself. That holds wherever the component sits: the "." on Handle means Box,
    // not Handle. The file gives no name, so the template is named after the file. A single number
    // as scale applies to all three axes.
    w("templates/Box.json", R"({
        "tag": "Crate", "scale": 2,
        "components": [
          {"type": "LoaderTarget", "id": 7},
          {"type": "LoaderProbe", "other": "Lid/Handle", "target": ".", "spawn": {"template": "Ball"}}
        ],
        "children": [
          {"name": "Lid", "position": [0, 1, 0], "children": [
            {"name": "Handle", "components": [
              {"type": "LoaderProbe", "other": ".", "target": {"object": "."}}]}]}
        ]})");
    // The file name and the object name differ on purpose, so finding "Ball" shows that a name
    // inside the file wins over the file name.
    w("templates/ball-file.json", R"({"name": "Ball", "layer": "LoaderTestProps"})");
    // Three records test three things: plain members, a member taken from another file, and an
    // empty object that should leave the defaults in place.
    w("levels.json",
      R"([{"count": 1, "label": "one"}, {"count": 2, "label": {"$include": "label.json"}}, {}])");
    w("label.json", R"("two")");
    // Spawner's probe sets every field, and Deep's sets four with the other spellings: the
    // enumeration by number, the component reference as a bare path and the integer through an
    // include. Spawner refers to Board, which comes later, and Deep refers back to Muzzle, so
    // references can't all be resolved while objects are still being read in order.
    w("scene.json", R"({"objects": [
      {"name": "Spawner", "tag": "Respawn", "layer": "LoaderTestFront",
       "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [1, 2, 3],
       "components": [
         {"type": "LoaderProbe", "count": -7, "weight": 2.5, "flag": true, "label": "hi",
          "offset": [1, 2, 3], "color": [0.1, 0.2, 0.3, 1], "turn": [90, 0, 0], "shade": "Blue",
          "other": "Board/Slot", "target": {"object": "Board"}, "spawn": {"template": "Box"},
          "icon": {"image": "crate"}, "counts": [1, -2, 2147483647, -2147483648],
          "steps": {"$include": "levels.json"}}
       ],
       "children": [{"name": "Muzzle", "active": false, "layer": "LoaderTestFront"}]},
      {"name": "Board",
       "components": [{"type": "LoaderTarget", "id": 3, "enabled": false}],
       "children": [{"name": "Slot", "children": [
         {"name": "Deep", "components": [
           {"type": "LoaderProbe", "other": "Spawner/Muzzle", "shade": 2, "target": "Board",
            "count": {"$include": "count.json"}}]}]}]}
    ]})");
    w("count.json", "42");
}

// Fixture for tests that only look at the loaded result. The context is rebuilt for each test, so
// a test may change the scene, as the one that calls Instantiate does.
class SceneLoaderGood : public SceneLoaderTest {
protected:
    // The order matters: the base class makes the folder, the files are written into it, and only
    // then is it loaded.
    void SetUp() override {
        SceneLoaderTest::SetUp();
        WriteGoodData();
        ctx.LoadData(Data());
    }
    // Built before SetUp runs and destroyed after TearDown has deleted the folder, so what was
    // loaded must not depend on the files still being there.
    HeadlessContext ctx;
};

TEST_F(SceneLoaderGood, BuildsTheHierarchyWithTransformsTagsLayersAndActiveFlags) {
    Scene& scene = ctx.Scene();
    ASSERT_EQ(scene.RootCount(), 2u);
    SceneObject* spawner = scene.Find("Spawner");
    SceneObject* muzzle = scene.Find("Spawner/Muzzle");
    SceneObject* board = scene.Find("Board");
    // This stops the test if a lookup failed, since the checks below follow these pointers.
    ASSERT_TRUE(spawner && muzzle && board && scene.Find("Board/Slot/Deep"));
    EXPECT_EQ(&scene.Root(0), spawner);
    EXPECT_EQ(muzzle->Parent(), spawner);

    EXPECT_EQ(spawner->Tag(), "Respawn");
    // Board gives no tag in the data, so this is the default.
    EXPECT_EQ(board->Tag(), "Untagged");
    EXPECT_TRUE(Near(spawner->LocalPosition(), {1, 2, 3}));
    EXPECT_TRUE(Near(spawner->LocalScale(), {1, 2, 3}));
    // 90 degrees about y takes +x to -z.
    EXPECT_TRUE(Near(spawner->LocalRotation() * glm::vec3(1, 0, 0), {0, 0, -1}));

    // Naming a layer must give a number other than 0, which belongs to "Default". Muzzle uses the
    // same name as Spawner, so it must share that number and not get a new one.
    EXPECT_NE(spawner->Layer(), 0);
    EXPECT_EQ(muzzle->Layer(), spawner->Layer());
    EXPECT_EQ(Layers::LayerToName(spawner->Layer()), "LoaderTestFront");
    EXPECT_EQ(board->Layer(), 0);
    EXPECT_EQ(Layers::LayerToName(0), "Default");

    EXPECT_TRUE(spawner->ActiveSelf());
    // The flag is the object's own. Muzzle is switched off while its parent stays on.
    EXPECT_FALSE(muzzle->ActiveSelf());
    // A disabled component is still found by GetComponent, and references to it still resolve.
    EXPECT_FALSE(board->GetComponent<LoaderTarget>()->Enabled());
    EXPECT_EQ(board->GetComponent<LoaderTarget>()->id, 3);
}

TEST_F(SceneLoaderGood, ReadsEveryFieldKind) {
    auto* p = ctx.Scene().Find("Spawner")->GetComponent<LoaderProbe>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->count, -7);
    EXPECT_FLOAT_EQ(p->weight, 2.5f);
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->label, "hi");
    EXPECT_TRUE(Near(p->offset, {1, 2, 3}));
    EXPECT_FLOAT_EQ(p->color.y, 0.2f);
    EXPECT_FLOAT_EQ(p->color.w, 1.0f);
    EXPECT_TRUE(Near(p->turn * glm::vec3(0, 1, 0), {0, 0, 1}));  // 90 degrees about x
    EXPECT_EQ(p->shade, Shade::Blue);
    // The last two are the limits of a 32-bit integer and must load unchanged. One step past
    // either limit is rejected in the bad-data cases.
    EXPECT_EQ(p->counts, (std::vector<int32_t>{1, -2, INT32_MAX, INT32_MIN}));

    ASSERT_NE(p->icon, nullptr);
    EXPECT_EQ(p->icon, ctx.Assets().FindSprite("crate"));
    EXPECT_EQ(p->icon->texture, "atlas.png");
    // The z of the rect is its third number, the width: 64 from [0, 0, 64, 32].
    EXPECT_FLOAT_EQ(p->icon->rect.z, 64.0f);
    EXPECT_FLOAT_EQ(p->icon->pixelsPerUnit, 32.0f);

    // Records from an included file, one field of them from a file included in turn; a
    // member left out keeps the record's default.
    ASSERT_EQ(p->steps.size(), 3u);
    EXPECT_EQ(p->steps[0].count, 1);
    EXPECT_EQ(p->steps[0].label, "one");
    EXPECT_EQ(p->steps[1].label, "two");
    EXPECT_EQ(p->steps[2].count, 0);
    EXPECT_EQ(p->steps[2].label, "none");

    // Deep's probe sets only other, shade, target and count, so it checks the spellings that
    // Spawner's probe does not use.
    auto* deep = ctx.Scene().Find("Board/Slot/Deep")->GetComponent<LoaderProbe>();
    EXPECT_EQ(deep->shade, Shade::Blue);  // by number
    EXPECT_EQ(deep->count, 42);           // a whole field from an included file
}

TEST_F(SceneLoaderGood, ResolvesReferencesAcrossTheFile) {
    Scene& scene = ctx.Scene();
    auto* p = scene.Find("Spawner")->GetComponent<LoaderProbe>();
    auto* deep = scene.Find("Board/Slot/Deep")->GetComponent<LoaderProbe>();
    EXPECT_EQ(p->other.Get(), scene.Find("Board/Slot"));  // declared later in the file
    // Board also has the child Slot, but the reference goes to the component on the object named
    // by the path itself. The JSON here is {"object": "Board"}, while Deep gives just "Board";
    // both must reach the same component.
    EXPECT_EQ(p->target.Get(), scene.Find("Board")->GetComponent<LoaderTarget>());
    EXPECT_EQ(deep->other.Get(), scene.Find("Spawner/Muzzle"));
    EXPECT_EQ(deep->target.Get(), scene.Find("Board")->GetComponent<LoaderTarget>());
    EXPECT_EQ(p->spawn.Get(), ctx.Assets().FindTemplate("Box"));
}

TEST_F(SceneLoaderGood, TemplateReferencesPointInsideTheTemplate) {
    SceneObject* box = ctx.Assets().FindTemplate("Box");    // named after its file
    SceneObject* ball = ctx.Assets().FindTemplate("Ball");  // named inside its file
    ASSERT_TRUE(box && ball);
    EXPECT_TRUE(box->IsTemplate());
    EXPECT_EQ(box->Tag(), "Crate");
    EXPECT_TRUE(Near(box->LocalScale(), {2, 2, 2}));
    EXPECT_EQ(Layers::LayerToName(ball->Layer()), "LoaderTestProps");

    // The two probes refer to each other's objects, one down to Handle and one up to the root, so
    // a loader that resolved paths from the component's own object would fail on Handle.
    auto* root = box->GetComponent<LoaderProbe>();
    auto* handle = box->FindChild("Lid/Handle")->GetComponent<LoaderProbe>();
    EXPECT_EQ(root->other.Get(), box->FindChild("Lid/Handle"));
    EXPECT_EQ(root->target.Get(), box->GetComponent<LoaderTarget>());
    EXPECT_EQ(root->spawn.Get(), ball);
    EXPECT_EQ(handle->other.Get(), box);
    EXPECT_EQ(handle->target.Get(), box->GetComponent<LoaderTarget>());
}

TEST_F(SceneLoaderGood, InstanceReferencesPointIntoTheCopy) {
    SceneObject* box = ctx.Assets().FindTemplate("Box");
    // The quaternion is the identity, w first, so the copy is moved but not turned.
    SceneObject& copy = ctx.Scene().Instantiate(*box, {5, 0, 0}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(&copy, box);
    SceneObject* copyHandle = copy.FindChild("Lid/Handle");
    ASSERT_NE(copyHandle, nullptr);
    // Shows that children are copied too. Without this, the checks below could pass on a copy that
    // shared its children with the template.
    ASSERT_NE(copyHandle, box->FindChild("Lid/Handle"));

    auto* root = copy.GetComponent<LoaderProbe>();
    auto* handle = copyHandle->GetComponent<LoaderProbe>();
    // In the template this reference pointed at the template's own Handle. In the copy it must
    // point at the copy's Handle, or changing one instance would reach into the template.
    EXPECT_EQ(root->other.Get(), copyHandle);
    EXPECT_EQ(root->target.Get(), copy.GetComponent<LoaderTarget>());
    // The value is copied along with the component, so the 7 from Box.json is still there.
    EXPECT_EQ(root->target->id, 7);
    EXPECT_EQ(handle->other.Get(), &copy);
    EXPECT_EQ(handle->target.Get(), copy.GetComponent<LoaderTarget>());
    // A reference to another template stays on that template.
    EXPECT_EQ(root->spawn.Get(), ctx.Assets().FindTemplate("Ball"));
    // The template itself is untouched.
    EXPECT_EQ(box->GetComponent<LoaderProbe>()->other.Get(), box->FindChild("Lid/Handle"));
    EXPECT_EQ(copy.Tag(), "Crate");
    EXPECT_TRUE(Near(copy.LocalPosition(), {5, 0, 0}));
}

TEST_F(SceneLoaderTest, LoadsWithoutTemplatesOrImages) {
    // The only file in the folder. The probe refers to its own object, by the root's name as scene
    // paths require.
    Write("scene.json", R"({"objects": [{"name": "Only", "components": [
        {"type": "LoaderProbe", "other": "Only"}]}]})");
    AssetLibrary assets(Data());
    // The loader is a temporary and is gone after this line, while the returned roots own their
    // objects and stay usable. The library is a named variable because it is still asked for its
    // templates below.
    auto roots = SceneLoader(assets).LoadAll();
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0]->Name(), "Only");
    EXPECT_EQ(roots[0]->GetComponent<LoaderProbe>()->other.Get(), roots[0].get());
    EXPECT_TRUE(assets.TemplateNames().empty());
}

// Objects and children may come from files of their own; their paths name objects of the
// scene that includes them, and its paths reach into them.
TEST_F(SceneLoaderTest, ObjectsAndChildrenCanBeIncludedFromFilesOfTheirOwn) {
    // Include names start at the data folder, not at the folder of the file that includes them,
    // hence "parts/knob.json" inside a file that is already in parts.
    Write("parts/panel.json",
          R"({"name": "Panel", "children": [{"$include": "parts/knob.json"}]})");
    // "Base" does not exist in this file. It resolves because an included object becomes part of
    // the scene, so paths are looked up only after the pieces are joined.
    Write("parts/knob.json",
          R"({"name": "Knob", "components": [{"type": "LoaderProbe", "other": "Base"}]})");
    Write("scene.json", R"({"objects": [{"name": "Base", "components": [
        {"type": "LoaderProbe", "other": "Panel/Knob"}]}, {"$include": "parts/panel.json"}]})");
    AssetLibrary assets(Data());
    auto roots = SceneLoader(assets).LoadAll();
    ASSERT_EQ(roots.size(), 2u);
    SceneObject& knob = roots[1]->Child(0);
    EXPECT_EQ(knob.Name(), "Knob");
    EXPECT_EQ(knob.GetComponent<LoaderProbe>()->other.Get(), roots[0].get());
    EXPECT_EQ(roots[0]->GetComponent<LoaderProbe>()->other.Get(), &knob);

    // Replaces only the innermost file. The error must name that file and give the path inside it,
    // "/colour", although two other files lead there.
    Write("parts/knob.json", R"({"name": "Knob", "colour": 1})");
    try {
        AssetLibrary again(Data());
        SceneLoader(again).LoadAll();
        // FAIL ends the test here if nothing was thrown; it does not throw a DataError itself by
        // default, so the catch below sees only the loader's error.
        FAIL() << "no error";
    } catch (const DataError& e) {
        EXPECT_THAT(e.what(), StartsWith("data/parts/knob.json: /colour: expected one of name"));
    }
}

TEST_F(SceneLoaderTest, MissingSceneFileIsADataError) {
    // The library is built outside the try block, so a folder without files must not make its
    // constructor throw. The error has to come from LoadAll.
    AssetLibrary assets(Data());
    try {
        SceneLoader(assets).LoadAll();
        FAIL() << "no error";
    } catch (const DataError& e) {
        EXPECT_THAT(e.what(), StartsWith("data/scene.json: "));
    }
}

// Data nested far past the limit, or a huge value, still gives one short line: neither the
// loader nor the message recurses through it or writes it out.
TEST_F(SceneLoaderTest, DeepOrHugeDataGivesOneShortLine) {
    // The parser's limit is 100 levels, so this is a thousand times deeper, enough to overflow the
    // stack if the data were read or printed by plain recursion.
    const size_t deep = 100000;
    std::string chain;
    for (size_t i = 0; i < deep; ++i) {
        // Each turn opens an object and an array, two levels, and the second loop closes them in
        // the same number.
        chain += R"({"name": "a", "children": [)";
    }
    for (size_t i = 0; i < deep; ++i) {
        chain += "]}";
    }
    // A flat array of 200001 zeros. Its nesting is fine, so it gets as far as the check for three
    // numbers, and the message must not quote the value in full.
    std::string numbers = "[0";
    for (int i = 0; i < 200000; ++i) {
        numbers += ", 0";
    }
    numbers += "]";
    const std::vector<std::string> scenes = {
        R"({"objects": [)" + chain + "]}",
        R"({"objects": [{"name": "A", "position": )" + std::string(deep, '[') +
            std::string(deep, ']') + "}]}",
        R"({"objects": [{"name": "A", "position": )" + numbers + "}]}",
    };
    for (const std::string& scene : scenes) {
        Write("scene.json", scene);
        AssetLibrary assets(Data());
        try {
            SceneLoader(assets).LoadAll();
            // ADD_FAILURE, unlike FAIL, does not leave the function, so the remaining scenes are
            // still tried.
            ADD_FAILURE() << "no error";
        } catch (const DataError& e) {
            const std::string message = e.what();
            EXPECT_THAT(message, StartsWith("data/scene.json: "));
            // On failure only the first 300 characters are printed, so a message that did contain
            // the whole value would not flood the test output.
            EXPECT_LT(message.size(), 200u) << message.substr(0, 300);
            EXPECT_EQ(message.find('\n'), std::string::npos);
        }
    }
}

// ---- Bad data: every case starts from a small good data set and breaks one thing.

struct BadCase {
    // Becomes part of the test's name, so it must be unique in the list and use only letters,
    // digits and underscores.
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;  // written over the good set
    std::string file;                                        // named first in the message
    // Faults in the JSON text itself have no path yet, so they give a line and column, both
    // counted from 1. Faults in the content give a path from the top of the named file, with array
    // positions counted from 0; "/" alone is the whole document.
    std::string where;                                       // JSON path, or line and column
    // Only the beginning of the text after the position, so a case can stop before wording that it
    // does not care about.
    std::string expected;                                    // what the message says next
};

// GoogleTest finds this through the type's namespace and prints the short name in place of the raw
// bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

// A scene whose first object carries a target and a probe with the given members, so probe
// fields are at /objects/0/components/1/<field>.
std::string ProbeScene(const std::string& members) {
    // The members are pasted in as text, so they must be complete "key": value pairs without an
    // outer brace. A, B and B/C give reference cases something to find: "B/C" exists but has no
    // LoaderTarget, while "B/Nowhere" fails at the last step.
    return R"({"objects": [{"name": "A", "components": [{"type": "LoaderTarget", "id": 1},
             {"type": "LoaderProbe", )" +
           members + R"(}]}, {"name": "B", "children": [{"name": "C"}]}]})";
}

std::pair<std::string, std::string> SceneFile(std::string text) {
    return {"scene.json", std::move(text)};
}
std::pair<std::string, std::string> Probe(const std::string& members) {
    return SceneFile(ProbeScene(members));
}

// Both are strings and not literals, so cases can add to them with a plus sign. They stand above
// the case list because it uses them.
const std::string kSceneFile = "data/scene.json";
// Ends with a slash so that a field name can follow directly. For an array element the case adds
// its position, as in "counts/1".
const std::string kField = "/objects/0/components/1/";

class SceneLoaderBadData : public SceneLoaderTest, public testing::WithParamInterface<BadCase> {
protected:
    // The scene includes levels.json, so a case can break that file alone and the loader will
    // still reach it. Box.json and images.json are not mentioned by the scene, yet faults in them
    // must be reported too.
    void SetUp() override {
        SceneLoaderTest::SetUp();
        Write("images.json", R"({"crate": {"texture": "atlas.png", "rect": [0, 0, 16, 16]}})");
        Write("templates/Box.json", R"({"components": [{"type": "LoaderTarget", "id": 1}],
                                        "children": [{"name": "Lid"}]})");
        Write("levels.json", R"([{"count": 1}])");
        Write("scene.json", ProbeScene(R"("steps": {"$include": "levels.json"})"));
    }
};

// Guards the table below: if the starting set had a fault of its own, cases could fail for the
// wrong reason. It is a TEST_F and has no parameter, so GetParam must not be called here. The two
// roots are A and B; C is a child.
TEST_F(SceneLoaderBadData, TheUnbrokenSetLoads) {
    AssetLibrary assets(Data());
    EXPECT_EQ(SceneLoader(assets).LoadAll().size(), 2u);
}

TEST_P(SceneLoaderBadData, ThrowsNamingFilePathAndWhatWasExpected) {
    const BadCase& c = GetParam();
    // Files with a name from the good set replace it, and other names are added, such as the
    // second template that also calls itself "Box".
    for (const auto& [file, text] : c.files) {
        Write(file, text);
    }
    // Outside the try block, so even faults in templates and images must surface in LoadAll and
    // not in this constructor.
    AssetLibrary assets(Data());
    try {
        SceneLoader(assets).LoadAll();
        FAIL() << "no error";
    } catch (const DataError& e) {
        // For a missing name this gives "data/scene.json: /objects/1/name: expected a non-empty
        // name". A fault inside an included file names that file, while a bad include, such as one
        // that leaves the data folder, names the file that contains it.
        EXPECT_THAT(e.what(), StartsWith(c.file + ": " + c.where + ": " + c.expected));
    }
}

// Several numbers sit just past a limit. 4294967296 is 2 to the 32, which would turn into 0, or
// Red, if cut to 32 bits; 18446744073709551615 would turn into -1 as a signed 64-bit value; 1e39
// fits a double but not a float. In NestedTooDeep, 39 characters come before the first bracket and
// three levels are already open, so the 98th bracket opens level 101 at column 39 + 98 = 137. In
// DuplicateTemplateName the error falls on Box.json, whose name comes from its file, yet the path
// is still "/name".
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneLoaderBadData,
    testing::Values(
        // Malformed files: the line and column of the fault.
        BadCase{"MalformedScene",
                {SceneFile("{\n  \"objects\": [\n    {\"name\": \"A\",}\n  ]\n}")},
                kSceneFile,
                "line 3, column 18",
                "expected valid JSON"},
        BadCase{"MalformedTemplate",
                {{"templates/Box.json", "{\"name\": \"Box\"\n\"tag\": 1}"}},
                "data/templates/Box.json",
                "line 2, column 5",  // the end of the token the parser stopped at
                "expected valid JSON"},
        BadCase{"NestedTooDeep",
                {SceneFile(R"({"objects": [{"name": "A", "position": )" + std::string(150, '[') +
                           std::string(150, ']') + "}]}")},
                kSceneFile,
                "line 1, column 137",  // the bracket that opens the 101st level
                "expected at most 100 levels of nested arrays and objects"},
        BadCase{"NumberTooBigForJson",
                {SceneFile("{\"objects\": [\n {\"name\": \"A\", \"position\": [1e400, 0, 0]}]}")},
                kSceneFile,
                "line 2, column 29",
                "expected a number a double can hold, got 1e400"},
        // Objects.
        BadCase{"NotAnObjectList", {SceneFile(R"({"things": []})")}, kSceneFile, "/", "expected {"},
        BadCase{"UnknownSceneMember",
                {SceneFile(R"({"objects": [], "extra": 1})")},
                kSceneFile,
                "/extra",
                "expected only the member"},
        BadCase{"MissingName",
                {SceneFile(R"({"objects": [{"name": "A"}, {"tag": "x"}]})")},
                kSceneFile,
                "/objects/1/name",
                "expected a non-empty name"},
        BadCase{"EmptyChildName",
                {SceneFile(R"({"objects": [{"name": "A", "children": [{"name": ""}]}]})")},
                kSceneFile,
                "/objects/0/children/0/name",
                "expected a non-empty name"},
        BadCase{"ObjectNotAnObject",
                {SceneFile(R"({"objects": [{"name": "A", "children": [5]}]})")},
                kSceneFile,
                "/objects/0/children/0",
                "expected an object description"},
        BadCase{"UnknownObjectKey",
                {SceneFile(R"({"objects": [{"name": "A", "colour": "red"}]})")},
                kSceneFile,
                "/objects/0/colour",
                "expected one of name, tag"},
        BadCase{"ShortPosition",
                {SceneFile(R"({"objects": [{"name": "A", "position": [1, 2]}]})")},
                kSceneFile,
                "/objects/0/position",
                "expected an array of 3 numbers"},
        BadCase{"RotationNotNumbers",
                {SceneFile(R"({"objects": [{"name": "A", "rotation": [0, "90", 0]}]})")},
                kSceneFile,
                "/objects/0/rotation/1",
                "expected a number"},
        BadCase{"ScaleString",
                {SceneFile(R"({"objects": [{"name": "A", "scale": "big"}]})")},
                kSceneFile,
                "/objects/0/scale",
                "expected an array of 3 numbers"},
        BadCase{"ActiveNotBool",
                {SceneFile(R"({"objects": [{"name": "A", "active": 0}]})")},
                kSceneFile,
                "/objects/0/active",
                "expected true or false"},
        BadCase{"LayerNotString",
                {SceneFile(R"({"objects": [{"name": "A", "layer": 3}]})")},
                kSceneFile,
                "/objects/0/layer",
                "expected a string"},
        BadCase{"ComponentsNotArray",
                {SceneFile(R"({"objects": [{"name": "A", "components": {}}]})")},
                kSceneFile,
                "/objects/0/components",
                "expected an array of components"},
        // Components.
        BadCase{
            "UnknownComponentType",
            {SceneFile(R"({"objects": [{"name": "A", "components": [{"type": "NoSuchThing"}]}]})")},
            kSceneFile,
            "/objects/0/components/0/type",
            "expected the name of a component type, got string \"NoSuchThing\""},
        BadCase{"MissingComponentType",
                {SceneFile(R"({"objects": [{"name": "A", "components": [{"id": 1}]}]})")},
                kSceneFile,
                "/objects/0/components/0/type",
                "expected the name of a component type"},
        BadCase{"UnknownField",
                {Probe(R"("colour": 1)")},
                kSceneFile,
                kField + "colour",
                "expected a field of LoaderProbe"},
        BadCase{"EnabledNotBool",
                {Probe(R"("enabled": "yes")")},
                kSceneFile,
                kField + "enabled",
                "expected true or false"},
        // Field kinds.
        BadCase{"IntFromString",
                {Probe(R"("count": "7")")},
                kSceneFile,
                kField + "count",
                "expected an integer"},
        BadCase{"IntFromFraction",
                {Probe(R"("count": 3.5)")},
                kSceneFile,
                kField + "count",
                "expected an integer"},
        BadCase{"IntAboveRange",
                {Probe(R"("count": 2147483648)")},
                kSceneFile,
                kField + "count",
                "expected a 32-bit integer"},
        BadCase{"IntBelowRange",
                {Probe(R"("count": -2147483649)")},
                kSceneFile,
                kField + "count",
                "expected a 32-bit integer"},
        BadCase{"IntAboveInt64",
                {Probe(R"("count": 18446744073709551615)")},
                kSceneFile,
                kField + "count",
                "expected a 32-bit integer"},
        BadCase{"FloatFromString",
                {Probe(R"("weight": "heavy")")},
                kSceneFile,
                kField + "weight",
                "expected a number"},
        BadCase{"FloatTooBig",
                {Probe(R"("weight": 1e39)")},
                kSceneFile,
                kField + "weight",
                "expected a finite number"},
        BadCase{"FloatTooNegative",
                {Probe(R"("weight": -1e300)")},
                kSceneFile,
                kField + "weight",
                "expected a finite number"},
        BadCase{"BoolFromNumber",
                {Probe(R"("flag": 1)")},
                kSceneFile,
                kField + "flag",
                "expected true or false"},
        BadCase{"StringFromNumber",
                {Probe(R"("label": 5)")},
                kSceneFile,
                kField + "label",
                "expected a string"},
        BadCase{"Vec3TooLong",
                {Probe(R"("offset": [1, 2, 3, 4])")},
                kSceneFile,
                kField + "offset",
                "expected an array of 3 numbers"},
        BadCase{"Vec3Object",
                {Probe(R"("offset": {"x": 1})")},
                kSceneFile,
                kField + "offset",
                "expected an array of 3 numbers"},
        BadCase{"Vec4TooShort",
                {Probe(R"("color": [1, 1, 1])")},
                kSceneFile,
                kField + "color",
                "expected an array of 4 numbers"},
        BadCase{"Vec4Element",
                {Probe(R"("color": [1, 1, null, 1])")},
                kSceneFile,
                kField + "color/2",
                "expected a number"},
        BadCase{"QuatFourNumbers",
                {Probe(R"("turn": [0, 0, 0, 1])")},
                kSceneFile,
                kField + "turn",
                "expected Euler angles in degrees"},
        BadCase{"UnknownEnumName",
                {Probe(R"("shade": "Purple")")},
                kSceneFile,
                kField + "shade",
                "expected one of the names of this enumeration, got string \"Purple\""},
        BadCase{"EnumFraction",
                {Probe(R"("shade": 1.5)")},
                kSceneFile,
                kField + "shade",
                "expected an enumeration value"},
        BadCase{"EnumOutOfRange",
                {Probe(R"("shade": 4294967296)")},
                kSceneFile,
                kField + "shade",
                "expected an enumeration value"},
        BadCase{"IntVectorElement",
                {Probe(R"("counts": [1, "2"])")},
                kSceneFile,
                kField + "counts/1",
                "expected an integer"},
        BadCase{"IntVectorNotArray",
                {Probe(R"("counts": 5)")},
                kSceneFile,
                kField + "counts",
                "expected an array"},
        BadCase{"RecordNotObject",
                {Probe(R"("steps": [5])")},
                kSceneFile,
                kField + "steps/0",
                "expected an object"},
        BadCase{"RecordUnknownMember",
                {Probe(R"("steps": [{"count": 1}, {"bogus": 2}])")},
                kSceneFile,
                kField + "steps/1/bogus",
                "expected a known field name"},
        BadCase{"RecordMemberType",
                {Probe(R"("steps": [{"label": false}])")},
                kSceneFile,
                kField + "steps/0/label",
                "expected a string"},
        // References.
        BadCase{"ObjectRefNumber",
                {Probe(R"("other": 5)")},
                kSceneFile,
                kField + "other",
                "expected an object path"},
        BadCase{"DanglingObjectPath",
                {Probe(R"("other": "B/Nowhere")")},
                kSceneFile,
                kField + "other",
                "expected the path of an object in this file, got \"B/Nowhere\""},
        BadCase{"DanglingRootPath",
                {Probe(R"("other": {"object": "Nowhere"})")},
                kSceneFile,
                kField + "other",
                "expected the path of an object in this file"},
        BadCase{"UnknownTemplate",
                {Probe(R"("spawn": {"template": "Crate"})")},
                kSceneFile,
                kField + "spawn",
                "expected the name of a template, got \"Crate\""},
        BadCase{"ComponentRefWithoutComponent",
                {Probe(R"("target": "B/C")")},
                kSceneFile,
                kField + "target",
                "expected an object that has a component of the field's type"},
        BadCase{"ComponentRefToDanglingPath",
                {Probe(R"("target": {"object": "Q"})")},
                kSceneFile,
                kField + "target",
                "expected the path of an object in this file"},
        BadCase{"ComponentRefNumber",
                {Probe(R"("target": 3)")},
                kSceneFile,
                kField + "target",
                "expected {\"object\": path}"},
        BadCase{"UnknownImage",
                {Probe(R"("icon": {"image": "barrel"})")},
                kSceneFile,
                kField + "icon",
                "expected the name of an image, got \"barrel\""},
        BadCase{"ImageAsString",
                {Probe(R"("icon": "crate")")},
                kSceneFile,
                kField + "icon",
                "expected {\"image\": name}"},
        // Templates: their own file, paths from their own root.
        BadCase{"TemplateDanglingPath",
                {{"templates/Box.json", R"({"components": [{"type": "LoaderTarget"},
                    {"type": "LoaderProbe", "other": "Lid/Knob"}], "children": [{"name": "Lid"}]})"}},
                "data/templates/Box.json",
                "/components/1/other",
                "expected the path of an object in this file"},
        BadCase{
            "TemplateCannotSeeTheScene",
            {{"templates/Box.json", R"({"components": [{"type": "LoaderProbe", "other": "A"}]})"}},
            "data/templates/Box.json",
            "/components/0/other",
            "expected the path of an object in this file"},
        BadCase{
            "TemplateFieldType",
            {{"templates/Box.json",
              R"({"children": [{"name": "Lid", "components": [{"type": "LoaderTarget", "id": "one"}]}]})"}},
            "data/templates/Box.json",
            "/children/0/components/0/id",
            "expected an integer"},
        BadCase{"DuplicateTemplateName",
                {{"templates/Another.json", R"({"name": "Box"})"}},
                "data/templates/Box.json",
                "/name",
                "expected a template name not used by another template"},
        // Images.
        BadCase{"ImageZeroWidth",
                {{"images.json", R"({"crate": {"texture": "a.png", "rect": [0, 0, 0, 8]}})"}},
                "data/images.json",
                "/crate/rect",
                "expected a positive width and height"},
        BadCase{"ImageUnknownMember",
                {{"images.json", R"({"crate": {"texture": "a.png", "size": 3}})"}},
                "data/images.json",
                "/crate/size",
                "expected one of texture"},
        // Included files: errors name the included file and the path inside it.
        BadCase{"ErrorInsideInclude",
                {{"levels.json", R"([{"count": 1}, {"count": "x"}])"}},
                "data/levels.json",
                "/1/count",
                "expected an integer"},
        BadCase{"MalformedInclude",
                {{"levels.json", "[{\"count\": 1},\n {\"count\" 2}]"}},
                "data/levels.json",
                "line 2, column 11",
                "expected valid JSON"},
        BadCase{"DanglingPathInsideInclude",
                {{"other.json", R"("Missing")"}, Probe(R"("other": {"$include": "other.json"})")},
                "data/other.json",
                "/",
                "expected the path of an object in this file"},
        BadCase{"IncludeOutsideTheFolder",
                {Probe(R"("steps": {"$include": "../levels.json"})")},
                kSceneFile,
                kField + "steps",
                "expected a file name inside the data folder"},
        BadCase{"IncludeHiddenParent",
                {Probe(R"("steps": {"$include": "templates/../../x.json"})")},
                kSceneFile,
                kField + "steps",
                "expected a file name inside the data folder"},
        BadCase{"IncludeAbsolute",
                {Probe(R"("label": {"$include": "/etc/hostname"})")},
                kSceneFile,
                kField + "label",
                "expected a file name inside the data folder"},
        BadCase{"IncludeWithOtherMembers",
                {Probe(R"("steps": {"$include": "levels.json", "count": 1})")},
                kSceneFile,
                kField + "steps",
                "expected {\"$include\": \"file.json\"} and nothing else"},
        BadCase{"IncludeMissingFile",
                {Probe(R"("steps": {"$include": "nowhere.json"})")},
                kSceneFile,
                kField + "steps",
                "expected the name of a file in the data folder, got string \"nowhere.json\""}),
    [](const testing::TestParamInfo<BadCase>& info) { return info.param.name; });

}  // namespace
}  // namespace host
