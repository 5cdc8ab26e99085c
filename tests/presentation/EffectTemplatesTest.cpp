// The game's effect templates as the scene resources hand them out: each plain effect plays
// at once and removes itself within a couple of seconds; the confetti runs until removed.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "host/data/SceneLoader.h"
#include "host/particles/ParticleEffect.h"
#include "host/testing/HeadlessContext.h"
#include "presentation/SceneResources.h"

namespace game {
namespace {

// Loads the game's scene data, picks the resources component out of it and plays the templates it
// hands out in a separate headless scene. The fixture loads the data and finds the component; each
// test then instantiates templates into its own context and steps time there. Whether an effect
// shows is judged by its live particles, and whether it has gone by a reference that turns false.
class EffectTemplatesTest : public ::testing::Test {
protected:
    EffectTemplatesTest() : assets(HEAPFALL_SOURCE_DATA_DIR) {
        app::RegisterGameComponents();
        roots = host::SceneLoader(assets).LoadAll();
        for (const auto& root : roots) {
            root->Walk([&](host::SceneObject& o) {
                // Keeps the first one found across the whole tree of each root; it stays null if
                // the data has none, so each test asserts it first.
                resources = resources ? resources : o.GetComponent<SceneResources>();
            });
        }
    }

    // Particles alive in the effect, all its emitters together.
    static size_t Particles(const host::SceneObject& effect) {
        size_t n = 0;
        for (const auto* e : effect.GetComponentsInChildren<host::ParticleEffect>()) {
            n += e->Particles().size();
        }
        return n;
    }

    host::AssetLibrary assets;
    // These own the object that `resources` points into, so they must live as long as it is used.
    std::vector<std::unique_ptr<host::SceneObject>> roots;  // the scene's data, not alive
    SceneResources* resources = nullptr;
    host::HeadlessContext ctx;
};

TEST_F(EffectTemplatesTest, EachPlainEffectShowsAtOnceAndRemovesItself) {
    ASSERT_NE(resources, nullptr);
    const std::pair<const char*, const host::SceneObject*> effects[] = {
        {"hit", resources->HitEffectPrefab()},
        {"merge burst", resources->ConfettiMergePrefab()},
        {"end-of-level removal", resources->EndLevelObjectDestroyPrefab()},
        {"paint burst", resources->PaintBombExplosionPrefab()},
        {"boom", resources->BoomPrefab()},
        {"saw cut", resources->DeadByChainSawPrefab()},
        {"fire explosion", resources->FireExplosionPrefab()},
    };
    for (const auto& [what, effect] : effects) {
        SCOPED_TRACE(what);
        ASSERT_NE(effect, nullptr);
        host::SceneObject& shown =
            ctx.Scene().Instantiate(*effect, {0, 0, -1}, glm::quat(1, 0, 0, 0));
        const host::Ref<host::SceneObject> ref(shown);
        // Counted before any step, so the first particles have to come out during Instantiate
        // itself.
        EXPECT_GT(Particles(shown), 5u) << "it shows in the frame it is made";
        // After this `shown` may refer to a destroyed object; from here only `ref` is tested.
        ctx.StepSeconds(2.5f);
        EXPECT_FALSE(ref) << "still there after 2.5 s";
    }
}

TEST_F(EffectTemplatesTest, TheConfettiRunsUntilItIsRemoved) {
    ASSERT_NE(resources, nullptr);
    host::SceneObject& confetti =
        ctx.Scene().Instantiate(*resources->ConfettiPrefab(), {0, 8, -0.5f}, glm::quat(1, 0, 0, 0));
    const host::Ref<host::SceneObject> ref(confetti);
    for (int second = 0; second < 20; ++second) {
        ctx.StepSeconds(1.0f);
        // An assert rather than an expect: if the confetti has gone, the next line would read a
        // destroyed object.
        ASSERT_TRUE(ref);
        EXPECT_GT(Particles(confetti), 50u) << "at " << second + 1 << " s";
    }
    ctx.Scene().Destroy(confetti);
    ctx.Step();
    EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace game
