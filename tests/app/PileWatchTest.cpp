// The automatic player's view of the pile: outlines from the colliders in world space, kept
// while a piece rests and made again once it moves, grows or goes.
#include "app/PileWatch.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <limits>

#include "host/physics/Collider.h"
#include "host/physics/Rigidbody.h"
#include "host/testing/HeadlessContext.h"
#include "pieces/Object.h"

namespace app {
namespace {

constexpr float kNear = 1e-4f;

class PileWatchTest : public testing::Test {
protected:
    // A piece off the conveyor: a root with a 1 x 0.5 box on a child, and optionally a sphere of
    // radius 0.1 on another child, 1 unit right. Without a body it stays where it is put.
    host::SceneObject& Piece(glm::vec3 at, bool sphere = false, bool body = false) {
        host::SceneObject& root = ctx.Create("Piece");
        root.SetPosition(at);
        if (body) {
            root.AddComponent<host::Rigidbody>();
        }
        root.AddComponent<game::Object>().objectType = game::ObjectTypes::Coffee;
        host::SceneObject& model = ctx.Create("Model", &root);
        model.SetLocalPosition({0, 0, 0});
        model.AddComponent<host::BoxCollider>().size = {1.0f, 0.5f, 1.0f};
        if (sphere) {
            host::SceneObject& ball = ctx.Create("Ball", &root);
            ball.SetLocalPosition({1, 0, 0});
            ball.AddComponent<host::SphereCollider>().radius = 0.1f;
        }
        root.GetComponent<game::Object>()->SetOnKonveier(false);
        return root;
    }

    host::HeadlessContext ctx;
    PileWatch watch;
};

TEST_F(PileWatchTest, OutlinesFollowTheCollidersTurnAndScale) {
    host::SceneObject& piece = Piece({0.5f, 2.0f, 0}, true);
    // A quarter turn about z stands the box up; a scale of 2 doubles everything.
    piece.SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
    piece.SetLocalScale(glm::vec3(2.0f));
    watch.Add(piece);
    watch.Update();
    ASSERT_EQ(watch.Resting().size(), 1u);
    const PieceOutline& o = *watch.Resting()[0];
    EXPECT_EQ(o.type, game::ObjectTypes::Coffee);
    EXPECT_EQ(o.HullCount(), 2u);
    // The box turned and scaled is 1 wide and 2 high; the ball, 0.4 across, sits 2 above the
    // box's middle.
    EXPECT_NEAR(o.left, 0.5f - 0.5f, kNear);
    EXPECT_NEAR(o.right, 0.5f + 0.5f, kNear);
    EXPECT_NEAR(o.bottom, 2.0f - 1.0f, kNear);
    EXPECT_NEAR(o.top, 2.0f + 2.0f + 0.2f, kNear);
    EXPECT_NEAR(o.TopAt(0.5f), 4.2f, kNear);
    EXPECT_NEAR(o.TopAt(0.9f), 2.0f + 1.0f, kNear) << "beside the ball, the box's top";
    EXPECT_EQ(o.TopAt(1.5f), -std::numeric_limits<float>::infinity());
}

TEST_F(PileWatchTest, ARestingOutlineIsKeptUntilThePieceMovesGrowsOrGoes) {
    host::SceneObject& a = Piece({-1, 0.25f, 0});
    host::SceneObject& b = Piece({1, 0.25f, 0});
    watch.Add(a);
    watch.Add(b);
    watch.Add(a);  // seen again on a later frame: still one
    watch.Update();
    ASSERT_EQ(watch.Resting().size(), 2u);
    EXPECT_TRUE(watch.Settled());
    uint64_t version = watch.Version();

    auto expectKept = [&](const char* what) {
        ctx.Step();
        watch.Update();
        EXPECT_EQ(watch.Version(), version) << what;
    };
    auto expectMade = [&](const char* what) {
        ctx.Step();
        watch.Update();
        EXPECT_NE(watch.Version(), version) << what;
        version = watch.Version();
    };
    expectKept("nothing moved");
    a.SetPosition({-1.002f, 0.25f, 0});
    expectKept("a creep of 2 mm");
    EXPECT_NEAR(watch.Resting()[0]->left, -1.5f, kNear) << "the outline as it was made";

    a.SetPosition({-0.5f, 0.25f, 0});
    expectMade("moved half a unit");
    EXPECT_NEAR(watch.Resting()[0]->left, -1.0f, kNear);
    a.SetRotation(glm::angleAxis(0.1f, glm::vec3(0, 0, 1)));
    expectMade("turned");
    b.SetLocalScale(glm::vec3(1.01f));
    expectMade("grown by a merge");
    EXPECT_NEAR(watch.Resting()[1]->right, 1.0f + 0.505f, kNear);

    b.GetComponent<game::Object>()->SetOnKonveier(true);
    expectMade("back on the conveyor: not part of the pile");
    EXPECT_EQ(watch.Resting().size(), 1u);
    b.GetComponent<game::Object>()->SetOnKonveier(false);
    expectMade("off it again");
    ctx.Scene().Destroy(a);
    expectMade("destroyed");
    ASSERT_EQ(watch.Resting().size(), 1u);
    EXPECT_NEAR(watch.Resting()[0]->CenterX(), 1.0f, kNear);
}

TEST_F(PileWatchTest, APieceStillFallingIsNoPartOfThePileAndUnsettlesIt) {
    host::SceneObject& falling = Piece({0, 5, 0}, false, true);
    watch.Add(falling);
    ctx.Step(20);  // a third of a second of free fall: about 3 units a second
    watch.Update();
    EXPECT_FALSE(watch.Settled());
    EXPECT_TRUE(watch.Resting().empty());
}

}  // namespace
}  // namespace app
