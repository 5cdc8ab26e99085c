// The template registry: lookup by piece type, and its fields read from scene data.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "app/GameComponents.h"
#include "host/physics/Collider.h"
#include "host/testing/HeadlessContext.h"
#include "pieces/ColliderTriggerSetter.h"
#include "pieces/Object.h"
#include "presentation/SceneResources.h"
#include "rules/EventController.h"
#include "rules/GameData.h"

namespace game::test {
namespace {

namespace fs = std::filesystem;
using T = ObjectTypes;

// GoogleTest builds a new fixture for each test, so the game's global state is reset and the
// component types are registered before a test creates or loads anything.
class SceneResourcesTest : public ::testing::Test {
protected:
    SceneResourcesTest() {
        app::RegisterGameComponents();
        GameData::ResetForTests();
        EventController::ResetForTests();
    }

    // Each template is held by its own unique_ptr, so references returned earlier stay valid when
    // the vector grows and moves its elements.
    host::SceneObject& Template(const std::string& name) {
        templates.push_back(std::make_unique<host::SceneObject>(name));
        return *templates.back();
    }

    // Declared before ctx and therefore destroyed after it: the scene, with the SceneResources
    // that points at these templates, goes first.
    std::vector<std::unique_ptr<host::SceneObject>> templates;
    host::HeadlessContext ctx;
};

TEST_F(SceneResourcesTest, GetObjectsGivesTheFirstEntryOfTheTypeOrNone) {
    auto& resources = ctx.Create("Resources").AddComponent<SceneResources>();
    EXPECT_EQ(SceneResources::instance.Get(), &resources);
    host::SceneObject& pan = Template("Pan");
    host::SceneObject& laterPan = Template("LaterPan");
    host::SceneObject& sword = Template("Sword");
    // Sword stands first and Pan appears twice, so the lookup must go by type rather than by
    // position, and the earlier of two equal types must win.
    resources.objects = {{&sword, T::Sword}, {&pan, T::Pan}, {&laterPan, T::Pan}};

    EXPECT_EQ(resources.GetObjects(T::Pan), &pan);
    EXPECT_EQ(resources.GetObjects(T::Sword), &sword);
    EXPECT_EQ(resources.GetObjects(T::Beer), nullptr);

    // An entry whose template is gone gives none, even when a later entry has the type.
    resources.objects = {{nullptr, T::Pan}, {&laterPan, T::Pan}};
    EXPECT_EQ(resources.GetObjects(T::Pan), nullptr);
}

// A data folder of its own, removed afterwards.
class SceneResourcesData : public SceneResourcesTest {
protected:
    // The process id and a random number keep test runs on one machine from sharing a folder.
    SceneResourcesData()
        : root(fs::temp_directory_path() / ("heapfall-resources-" + std::to_string(getpid()) + "-" +
                                            std::to_string(std::random_device{}()))) {
        fs::create_directories(root / "templates");
    }
    ~SceneResourcesData() override {
        // With an error code, remove_all reports a failed removal without throwing, which would
        // end the program if it happened in a destructor.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void Write(const std::string& file, const std::string& text) const {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // LoadData reads it. The parent folder must exist already; only the root and templates are
        // made.
        std::ofstream(root / file, std::ios::binary) << text;
    }

    fs::path root;
};

TEST_F(SceneResourcesData, FieldsAndPieceTemplatesLoadFromSceneData) {
    Write("images.json", R"({"green": {"texture": "atlas.png", "rect": [0, 0, 16, 4]},
                             "blue": {"texture": "atlas.png", "rect": [0, 4, 16, 4]}})");
    Write("templates/PanPiece.json", R"({
        "components": [
          {"type": "Rigidbody", "isKinematic": true},
          {"type": "Object", "objectType": "Pan", "trailParticles": {"object": "Trail"}}
        ],
        "children": [
          {"name": "Model", "components": [
            {"type": "BoxCollider"},
            {"type": "ColliderTriggerSetter", "boxColliders": [{"object": "Model"}],
             "meshColliders": [], "sphereColliders": []}]},
          {"name": "Trail", "components": [{"type": "ParticleEffect", "playOnCreate": false}]}
        ]})");
    Write("templates/Burst.json", R"({"components": [{"type": "ParticleEffect"}]})");
    // The two entries give their type in both accepted forms, by name ("Pan") and by number (4).
    Write("scene.json", R"({"objects": [{"name": "Resources", "components": [
        {"type": "SceneResources",
         "_progressBarGreen": {"image": "green"}, "_progressBarBlue": {"image": "blue"},
         "_hitEffectPrefab": {"template": "Burst"},
         "objects": [{"objectPrefab": {"template": "PanPiece"}, "objectType": "Pan"},
                     {"objectPrefab": {"template": "Burst"}, "objectType": 4}]}]}]})");
    // Reads the folder as it is now, so every file has to be written before this call.
    ctx.LoadData(root);

    const SceneResources* resources = SceneResources::instance.Get();
    // Stops the test here on null, since the checks below dereference the pointer.
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(resources->ProgressBarGreen(), ctx.Assets().FindSprite("green"));
    EXPECT_EQ(resources->ProgressBarBlue(), ctx.Assets().FindSprite("blue"));
    EXPECT_EQ(resources->HitEffectPrefab(), ctx.Assets().FindTemplate("Burst"));
    // The entry written with the number 4 is found as Sword.
    EXPECT_EQ(resources->GetObjects(T::Sword), ctx.Assets().FindTemplate("Burst"));
    const host::SceneObject* pan = resources->GetObjects(T::Pan);
    ASSERT_EQ(pan, ctx.Assets().FindTemplate("PanPiece"));

    // A piece made from it: its own collider is off, the template's is left alone.
    host::SceneObject& piece = ctx.Scene().Instantiate(*pan, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(piece.GetComponent<Object>()->GetObjectType(), T::Pan);
    EXPECT_TRUE(piece.GetComponent<Object>()->OnKonveier());
    // The template names its trail by object; in the instance that reference must lead to the
    // instance's own Trail child, not to the template's.
    EXPECT_EQ(piece.GetComponent<Object>()->trailParticles.Get(),
              piece.FindChild("Trail")->GetComponent<host::ParticleEffect>());
    EXPECT_FALSE(piece.FindChild("Model")->GetComponent<host::BoxCollider>()->Enabled());
    EXPECT_TRUE(pan->FindChild("Model")->GetComponent<host::BoxCollider>()->Enabled());
}

}  // namespace
}  // namespace game::test
