// The chain saw and the cut: the first contact starts the saw, its blade cuts what enters it
// while it runs, and a cut piece is paid and removed once.
#include "pieces/ChainSaw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "pieces/SpecialsScene.h"

namespace game::test {
namespace {

class ChainSawTest : public SpecialsScene {
protected:
    // A saw: a 1 x 0.4 body and, off until it runs, a trigger blade reaching 0.5 past both ends
    // and 0.1 above and below.
    ChainSaw& Saw(glm::vec3 at, float workTime, bool kinematic = false) {
        host::SceneObject& saw = Piece("ChainSaw", at, {1.0f, 0.4f, 0.4f}, kinematic);
        host::SceneObject& edge = ctx.Create("Edge", &saw);
        edge.SetLayer(ObjectLayer());
        blade = &edge.AddComponent<host::BoxCollider>();
        blade->SetSize({2.0f, 0.6f, 0.6f});
        blade->isTrigger = true;
        blade->SetEnabled(false);
        auto& chainSaw = saw.AddComponent<ChainSaw>();
        chainSaw.sawCollider = blade;
        chainSaw.workTime = workTime;
        return chainSaw;
    }

    // Steps until `done` holds, at most `frames` frames; false if it never did.
    bool StepUntil(const std::function<bool()>& done, int frames = 300) {
        for (int i = 0; i < frames && !done(); ++i) {
            ctx.Step();
        }
        return done();
    }

    host::BoxCollider* blade = nullptr;
};

TEST_F(ChainSawTest, ItsFirstContactStartsItAndItCutsWhatEntersItsBladeUntilItsTimeIsUp) {
    // Beside where the saw lands, inside the reach of its blade, and one far off.
    const host::Ref<host::SceneObject> beside(Piece("Beside", {0.95f, 0.2f, 0}, glm::vec3(0.4f)));
    const host::Ref<host::SceneObject> far(Piece("Far", {4, 0.25f, 0}));
    ChainSaw& saw = Saw({0, 0.6f, 0}, 1.0f);
    ctx.Step();
    EXPECT_FALSE(saw.IsUsed());
    EXPECT_FALSE(blade->Enabled()) << "off until the saw runs";

    ASSERT_TRUE(StepUntil([&] { return saw.IsUsed(); })) << "it never touched the platform";
    EXPECT_TRUE(saw.IsRunning());
    EXPECT_TRUE(blade->Enabled());
    EXPECT_EQ(RunStats::specials.saws, 1);
    const glm::vec3 cutAt = beside->Position();
    ASSERT_TRUE(StepUntil([&] { return !beside; }, 10)) << "the piece in the blade was not cut";
    EXPECT_TRUE(far);
    EXPECT_EQ(shown.Count("DeadBySaw"), 1);
    EXPECT_NEAR(shown.Since()[0].at.x, cutAt.x, 0.05f);
    EXPECT_EQ(shown.Since()[0].at.z, -1.0f);
    EXPECT_EQ(shown.Messages(), std::vector<std::string>{"+50\n"});
    EXPECT_EQ(Score(), 50);

    // About a second later it stops, and what comes near the blade stays.
    ASSERT_TRUE(StepUntil([&] { return !saw.IsRunning(); }, 70));
    EXPECT_FALSE(blade->Enabled());
    const host::Ref<host::SceneObject> late(Piece("Late", {-0.95f, 0.2f, 0}, glm::vec3(0.4f)));
    // A new contact (a piece dropped on it) starts nothing: a saw runs once in its life.
    Piece("Dropped", {0, 1.2f, 0}, glm::vec3(0.3f));
    ctx.Step(60);
    EXPECT_TRUE(late);
    EXPECT_FALSE(saw.IsRunning());
    EXPECT_FALSE(blade->Enabled());
    EXPECT_EQ(Score(), 50);
    EXPECT_EQ(RunStats::specials.saws, 1);
}

TEST_F(ChainSawTest, WhileItRunsItTremblesInPlaceAFewMillimetresAFrame) {
    ChainSaw& saw = Saw({1, 2, 0}, 0.5f, true);  // kinematic: nothing but the tremble moves it
    ctx.Step();
    saw.OnContactBegin(Touch());
    glm::vec3 last = saw.Object().Position();
    int moved = 0;
    int frames = 0;
    while (saw.IsRunning() && frames < 100) {
        ctx.Step();
        ++frames;
        const glm::vec3 now = saw.Object().Position();
        EXPECT_LE(std::abs(now.x - last.x), 0.01f + 1e-6f);
        EXPECT_LE(std::abs(now.y - last.y), 0.01f + 1e-6f);
        EXPECT_EQ(now.z, 0.0f);
        moved += now != last ? 1 : 0;
        last = now;
    }
    EXPECT_NEAR(frames, 30, 1) << "half a second at 60 frames a second";
    EXPECT_GE(moved, frames - 1);
    EXPECT_LT(glm::length(last - glm::vec3(1, 2, 0)), 0.2f) << "a random walk stays near";
}

TEST_F(ChainSawTest, APieceIsCutOnceHoweverManyOfItsCollidersEnterTheBlade) {
    // A piece of three colliders, all in the blade's reach beside a resting saw.
    host::SceneObject& piece = Piece("Three", {0.65f, 0.15f, 0}, {0.1f, 0.3f, 0.3f});
    Part(piece, {0.15f, 0, 0}, {0.1f, 0.3f, 0.3f});
    Part(piece, {-0.15f, 0, 0}, {0.1f, 0.3f, 0.3f});
    const host::Ref<host::SceneObject> three(piece);
    ChainSaw& saw = Saw({-0.1f, 0.21f, 0}, 1.0f);
    ASSERT_TRUE(StepUntil([&] { return !three; }, 60));
    EXPECT_TRUE(saw.IsUsed());
    EXPECT_EQ(shown.Count("DeadBySaw"), 1);
    EXPECT_EQ(shown.Messages(), std::vector<std::string>{"+50\n"});
    EXPECT_EQ(Score(), 50);

    // Cut or blown up again in the frame it goes: nothing more.
    host::SceneObject& twice = Piece("Twice", {5, 3, 0}, glm::vec3(0.5f), true);
    auto* destructor = twice.GetComponent<Destructor>();
    destructor->DeadBySaw();
    destructor->DeadBySaw();
    destructor->Detonate();
    EXPECT_EQ(Score(), 100);
    EXPECT_EQ(shown.Count("DeadBySaw"), 2);
    EXPECT_EQ(shown.Count("FireExplosion"), 0);
}

TEST_F(ChainSawTest, TheBladeLeavesTriggersAndWhatHasNoDestructorAlone) {
    ChainSaw& saw = Saw({-3, 2, 0}, 5.0f, true);
    ctx.Step();
    saw.OnContactBegin(Touch());
    ASSERT_TRUE(saw.IsRunning());

    // Another running saw's blade is a trigger; scenery has no Destructor.
    ChainSaw& other = Saw({3, 2, 0}, 5.0f, true);
    other.sawCollider->SetEnabled(true);
    host::SceneObject& scenery = ctx.Create("Scenery");
    auto& wall = scenery.AddComponent<host::BoxCollider>();
    saw.OnTriggerEnter(*other.sawCollider);
    saw.OnTriggerEnter(wall);
    // A part of a piece: the Destructor is found on the nearest ancestor that has one.
    host::SceneObject& piece = Piece("Piece", {0, 3, 0}, glm::vec3(0.3f), true);
    host::BoxCollider& handle = Part(piece, {0.3f, 0, 0}, glm::vec3(0.1f));
    saw.OnTriggerEnter(handle);
    ctx.Step();
    EXPECT_TRUE(other.Object().IsAlive());
    EXPECT_TRUE(scenery.IsAlive());
    EXPECT_EQ(shown.Count("DeadBySaw"), 1);
    EXPECT_EQ(Score(), 50);
}

TEST_F(ChainSawTest, AWorkTimeOfZeroSwitchesTheBladeOnAndOffAtOnceAndCutsNothing) {
    const host::Ref<host::SceneObject> beside(Piece("Beside", {0.95f, 0.2f, 0}, glm::vec3(0.4f)));
    ChainSaw& saw = Saw({0, 0.6f, 0}, 0.0f);
    ASSERT_TRUE(StepUntil([&] { return saw.IsUsed(); }));
    EXPECT_FALSE(saw.IsRunning());
    EXPECT_FALSE(blade->Enabled());
    ctx.Step(60);
    EXPECT_TRUE(beside);
    EXPECT_EQ(Score(), 0);
}

}  // namespace
}  // namespace game::test
