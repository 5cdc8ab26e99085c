// The game's own scene on phone screens from 9:16 to 9:21: the camera keeps the view's
// height, so the conveyor and the platform stay in the picture; the sky spans the view's
// width; and the screen-fitting scalers sit on flat scenery only.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/GameComponents.h"
#include "host/physics/Collider.h"
#include "host/render/Camera.h"
#include "host/render/MeshRenderer.h"
#include "host/render/SpriteRenderer.h"
#include "host/testing/HeadlessContext.h"
#include "presentation/ObjectAutoscaler.h"
#include "presentation/ObjectAutoscaler2.h"
#include "presentation/Scaler.h"
#include "rules/LevelEnvironment.h"
#include "rules/RulesTestScene.h"

namespace game {
namespace {

bool HasScaler(const host::SceneObject& o) {
    return o.GetComponent<Scaler>() || o.GetComponent<ObjectAutoscaler>() ||
           o.GetComponent<ObjectAutoscaler2>();
}

class PlayfieldFit : public ::testing::TestWithParam<glm::ivec2> {
protected:
    void SetUp() override {
        testing::ResetGlobals();
        app::RegisterGameComponents();
    }
    void TearDown() override { testing::ResetGlobals(); }
};

TEST_P(PlayfieldFit, ConveyorPlatformAndSkyFitThePicture) {
    const glm::ivec2 screen = GetParam();
    host::HeadlessContext ctx(host::HeadlessContext::Options{1, screen});
    ctx.LoadData(HEAPFALL_SOURCE_DATA_DIR);
    ctx.Step(3);  // the level has started: its environment is in place

    const host::Camera* camera = ctx.Scene().MainCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_NEAR(camera->OrthographicSize(), 8.0f, 1e-4f) << "the view keeps its height";
    const glm::vec3 eye = camera->Object().Position();
    const float halfHeight = camera->OrthographicSize();
    const float halfWidth = halfHeight * camera->Aspect();
    EXPECT_NEAR(camera->Aspect(), static_cast<float>(screen.x) / static_cast<float>(screen.y),
                1e-5f);

    const host::SceneObject* environment = nullptr;
    for (size_t r = 0; r < ctx.Scene().RootCount(); ++r) {
        if (ctx.Scene().Root(r).GetComponent<LevelEnvironment>()) {
            environment = &ctx.Scene().Root(r);
        }
    }
    ASSERT_NE(environment, nullptr);
    const host::SceneObject* platform = environment->FindChild("Platform");
    const host::SceneObject* belt = environment->FindChild("Transporter");
    ASSERT_TRUE(platform && belt);
    const auto* deck = platform->GetComponent<host::BoxCollider>();
    ASSERT_NE(deck, nullptr);
    EXPECT_LE(deck->size.x * 0.5f, halfWidth) << "the whole platform is in view";
    EXPECT_LT(belt->Position().y + 0.6f, eye.y + halfHeight) << "the conveyor is in view";
    EXPECT_GT(platform->Position().y, eye.y - halfHeight);

    // The belt runs out past both screen edges, so a piece at either end of the track (which
    // follows the view's width) still rides on it.
    float beltHalf = 0.0f;
    for (const auto* mesh : belt->GetComponents<host::MeshRenderer>()) {
        if (mesh->primitive == "box" && mesh->offset.x == 0.0f) {
            beltHalf = std::max(beltHalf, mesh->size.x * 0.5f);
        }
    }
    EXPECT_GT(beltHalf, halfWidth) << "the belt reaches past the screen edges";

    // Every sky band spans the view's width, whatever the screen.
    const host::SceneObject* sky = ctx.Scene().Find("CameraRig/Sky");
    ASSERT_NE(sky, nullptr);
    ASSERT_GT(sky->ChildCount(), 0u);
    for (size_t i = 0; i < sky->ChildCount(); ++i) {
        const host::SceneObject& band = sky->Child(i);
        const float width =
            band.GetComponent<host::SpriteRenderer>()->DrawSize().x * band.LossyScale().x;
        EXPECT_GE(width, 2.0f * halfWidth) << band.Name();
    }

    // Scalers flatten z: only on objects that draw flat and collide with nothing.
    int scaled = 0;
    for (size_t r = 0; r < ctx.Scene().RootCount(); ++r) {
        ctx.Scene().Root(r).Walk([&](host::SceneObject& o) {
            if (!HasScaler(o)) {
                return;
            }
            ++scaled;
            // (Scaler leaves the reference screen alone.)
            const bool untouched = o.GetComponent<Scaler>() && screen == glm::ivec2(1080, 2340);
            EXPECT_EQ(o.LocalScale().z, untouched ? 1.0f : 0.0f) << o.Name() << " was fitted";
            EXPECT_TRUE(o.GetComponentsInChildren<host::MeshRenderer>().empty()) << o.Name();
            EXPECT_TRUE(o.GetComponentsInChildren<host::Collider>().empty()) << o.Name();
        });
    }
    EXPECT_GT(scaled, 0);
}

INSTANTIATE_TEST_SUITE_P(PhoneScreens, PlayfieldFit,
                         ::testing::Values(glm::ivec2(1080, 1920), glm::ivec2(540, 1170),
                                           glm::ivec2(1080, 2340), glm::ivec2(1080, 2400),
                                           glm::ivec2(1440, 3360)),
                         [](const auto& info) {
                             return std::to_string(info.param.x) + "x" +
                                    std::to_string(info.param.y);
                         });

}  // namespace
}  // namespace game
