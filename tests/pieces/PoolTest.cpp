// The piece registry: lookups by name, weak entries, duplicate names, emptying at LevelEnd.
#include "pieces/Pool.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "host/testing/HeadlessContext.h"
#include "pieces/Object.h"
#include "pieces/ObjectMerger.h"
#include "pieces/PiecesComponents.h"
#include "rules/EventController.h"
#include "rules/GameData.h"
#include "rules/RunStats.h"

namespace game {
namespace {

// Exercises the piece registry through a real headless scene, where registration and destruction
// follow frame timing. SetUp puts one Pool in the scene, and Piece adds named objects whose Object
// is registered by the call itself, while the ObjectMerger registers on its first frame. Tests
// therefore call ctx.Step() before looking a merger up, and again after Destroy before expecting
// none. The event controller and Pool::instance are static, so they are shared beyond a single
// fixture.
class PoolTest : public ::testing::Test {
protected:
    host::HeadlessContext ctx;
    Pool* pool = nullptr;

    void SetUp() override {
        // The resets come before the pool is added, because adding it subscribes to LevelEnd
        // straight away, without waiting for a frame.
        GameData::ResetForTests();
        EventController::ResetForTests();
        RunStats::Reset();
        RegisterPiecesComponents();
        pool = &ctx.Create("Pool").AddComponent<Pool>();
    }

    // Runs before ctx is destroyed, so the pool is still alive when the events are reset.
    void TearDown() override { EventController::ResetForTests(); }

    // A piece as the conveyor registers it; its merger registers itself before the next frame.
    host::SceneObject& Piece(const std::string& name) {
        // On a taken name AddObjectController throws, leaving the new object in the scene without
        // an ObjectMerger.
        host::SceneObject& o = ctx.Create(name);
        pool->AddObjectController(name, o.AddComponent<Object>());
        o.AddComponent<ObjectMerger>();
        return o;
    }
};

TEST_F(PoolTest, FindsRegisteredComponentsByNameAndNoneOtherwise) {
    EXPECT_EQ(Pool::instance.Get(), pool);
    host::SceneObject& sword = Piece("Sword0");
    host::SceneObject& pan = Piece("Pan1");
    EXPECT_FALSE(pool->GetObjectMergerController("Sword0")) << "registered before its first frame";
    ctx.Step();
    EXPECT_EQ(pool->GetObjectController("Sword0").Get(), sword.GetComponent<Object>());
    EXPECT_EQ(pool->GetObjectMergerController("Sword0").Get(), sword.GetComponent<ObjectMerger>());
    EXPECT_EQ(pool->GetObjectController("Pan1").Get(), pan.GetComponent<Object>());
    // "sword0" differs from a registered name only in case, so lookups must match case exactly.
    for (const char* absent : {"Sword1", "sword0", ""}) {
        SCOPED_TRACE(absent);
        EXPECT_FALSE(pool->GetObjectController(absent));
        EXPECT_FALSE(pool->GetObjectMergerController(absent));
    }
}

TEST_F(PoolTest, AddingANamePresentAlreadyThrowsAndKeepsTheFirstEntry) {
    host::SceneObject& first = Piece("Sword0");
    ctx.Step();
    host::SceneObject& other = ctx.Create("Other");
    auto& otherObject = other.AddComponent<Object>();
    auto& otherMerger = other.AddComponent<ObjectMerger>();
    // The key is the name passed in, not the name of the object that owns the component: these two
    // sit on "Other".
    EXPECT_THROW(pool->AddObjectController("Sword0", otherObject), std::invalid_argument);
    EXPECT_THROW(pool->AddObjectMergerController("Sword0", otherMerger), std::invalid_argument);
    EXPECT_EQ(pool->GetObjectController("Sword0").Get(), first.GetComponent<Object>());
    EXPECT_EQ(pool->GetObjectMergerController("Sword0").Get(), first.GetComponent<ObjectMerger>());

    // A piece registering itself under a taken name: the error ends that call only, and the
    // frame goes on to the pieces after it.
    auto& firstTwin = ctx.Create("Twin").AddComponent<ObjectMerger>();
    auto& secondTwin = ctx.Create("Twin").AddComponent<ObjectMerger>();
    // Made after the twins, so its merger can register only if the frame survives the second
    // twin's error.
    Piece("Pan0");
    ctx.Step();
    EXPECT_EQ(pool->GetObjectMergerController("Twin").Get(), &firstTwin);
    EXPECT_NE(pool->GetObjectMergerController("Twin").Get(), &secondTwin);
    EXPECT_TRUE(pool->GetObjectMergerController("Pan0"));
}

TEST_F(PoolTest, DestroyedPieceReadsNoneAndLevelEndEmptiesTheRegistry) {
    host::SceneObject& merged = Piece("Sword0");
    Piece("Sword1");
    ctx.Step();
    // Destroy takes effect at the end of the frame, and nothing here removes the entry by hand:
    // the lookup turns empty because the piece is gone.
    ctx.Scene().Destroy(merged);
    EXPECT_TRUE(pool->GetObjectController("Sword0")) << "alive until the end of the frame";
    ctx.Step();
    EXPECT_FALSE(pool->GetObjectController("Sword0"));
    EXPECT_FALSE(pool->GetObjectMergerController("Sword0"));
    EXPECT_TRUE(pool->GetObjectController("Sword1"));

    EventController::LevelEnd_Call();
    // Emptied at once, although Sword1 goes only at the end of the frame.
    EXPECT_FALSE(pool->GetObjectController("Sword1"));
    EXPECT_FALSE(pool->GetObjectMergerController("Sword1"));
    ctx.Step();
    // The names are free for the next level.
    EXPECT_NO_THROW(Piece("Sword0"));
    ctx.Step();
    EXPECT_TRUE(pool->GetObjectMergerController("Sword0"));
}

TEST_F(PoolTest, DestroyedPoolLeavesLevelEndAndANewOneTakesOver) {
    // The fixture's pool is already counted here, so the test compares differences rather than
    // fixed numbers.
    const size_t before = EventController::LevelEnd().Count();
    Pool& second = ctx.Create("Pool2").AddComponent<Pool>();
    EXPECT_EQ(Pool::instance.Get(), &second);
    EXPECT_EQ(EventController::LevelEnd().Count(), before + 1);
    ctx.Scene().Destroy(second.Object());
    ctx.Step();
    // The instance doesn't fall back to the fixture's pool, although that one is still in the
    // scene.
    EXPECT_FALSE(Pool::instance);
    EXPECT_EQ(EventController::LevelEnd().Count(), before);
    EventController::LevelEnd_Call();  // nobody left to call
}

}  // namespace
}  // namespace game
