// The paint can: one paint burst at its first contact that splats each piece in reach that can
// show a splat; the can stays in play and never bursts again.
#include "pieces/PaintBomb.h"

#include <gtest/gtest.h>

#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "pieces/SpecialsScene.h"

namespace game::test {
namespace {

using PaintBombTest = SpecialsScene;

TEST_F(PaintBombTest, ItSplatsEachPieceInReachThatCanShowASplatOnceAndStaysInPlay) {
    // Held in place and clear of each other, all within the can's reach but the far one.
    host::SceneObject& can = Piece("PaintBank0", {0, 2, 0}, glm::vec3(0.8f), true);
    auto& paint = can.AddComponent<PaintBomb>();
    paint.explosionRadius = 1.5f;
    Splatter& self = Splattable(can);  // a can that can show a splat splats itself
    Splatter& plain = Splattable(Piece("Plain", {1, 2, 0}, glm::vec3(0.5f), true));
    host::SceneObject& twoParts = Piece("TwoParts", {-1.1f, 2, 0}, glm::vec3(0.3f), true);
    Part(twoParts, {0.3f, 0, 0}, glm::vec3(0.3f));
    Splatter& both = Splattable(twoParts);
    host::SceneObject& otherLayer = Piece("OtherLayer", {0, 3.2f, 0}, glm::vec3(0.4f), true);
    otherLayer.SetLayer(0);
    Splatter& elsewhere = Splattable(otherLayer);
    Splatter& far = Splattable(Piece("Far", {4, 2, 0}, glm::vec3(0.5f), true));
    host::SceneObject& bare = Piece("Bare", {0, 0.9f, 0}, glm::vec3(0.3f), true);
    ctx.Step();
    for (const Splatter* s : {&self, &plain, &both, &elsewhere, &far}) {
        EXPECT_FALSE(s->splatSpriteObject->ActiveSelf()) << "hidden until splatted";
    }

    paint.OnContactBegin(Touch({0.3f, 1.6f, 0}));
    EXPECT_TRUE(paint.Detonated());
    EXPECT_EQ(shown.Count("PaintBomb"), 1);
    EXPECT_EQ(shown.Since()[0].at, glm::vec3(0, 2, -1));
    for (const Splatter* s : {&self, &plain, &both}) {
        EXPECT_TRUE(s->IsSplat()) << s->Object().Name();
        EXPECT_TRUE(s->splatSpriteObject->ActiveSelf());
        EXPECT_EQ(s->splatSpriteObject->GetComponent<host::SpriteRenderer>()->color,
                  glm::vec4(0.2f, 0.5f, 0.9f, 1.0f));
    }
    EXPECT_FALSE(elsewhere.IsSplat());
    EXPECT_FALSE(far.IsSplat());
    EXPECT_EQ(Score(), 30) << "10 for each new splat; the can pays nothing of its own";
    EXPECT_EQ(shown.Messages(), (std::vector<std::string>{"+10\n", "+10\n", "+10\n"}));

    // It stays, and bursts only once.
    paint.OnContactBegin(Touch());
    ctx.Step(2);
    EXPECT_TRUE(can.IsAlive());
    EXPECT_TRUE(bare.IsAlive());
    EXPECT_EQ(shown.Count("PaintBomb"), 1);
    EXPECT_EQ(RunStats::specials.paint, 1);
    EXPECT_EQ(Score(), 30);
}

}  // namespace
}  // namespace game::test
