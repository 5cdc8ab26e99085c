// Particle effects: an effect of several emitters removes itself once the last has ended, a
// looping one never does, and how particles look over their life.
#include "host/particles/ParticleEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>

#include "host/scene/Scene.h"
#include "host/testing/HeadlessContext.h"

namespace host {
namespace {

// Effects are built as templates and copied into the scene, as the game makes them: an
// emitter plays as it is created.
class ParticleEffectTest : public ::testing::Test {
protected:
    // Sets one burst of 5 particles and hands back the component, so a test can change further
    // fields while it is still part of the template. The last particle is gone by duration plus
    // lifetime at the latest: 0.1 and 0.2 give 0.3 seconds.
    static ParticleEffect& Emitter(SceneObject& o, float duration, float lifetime) {
        auto& e = o.AddComponent<ParticleEffect>();
        e.duration = duration;
        e.lifetime = lifetime;
        e.burstCount = 5;
        return e;
    }
    // Takes the template over and frees it once the copy exists. References into the template
    // dangle after this call, so tests must look at the returned object instead.
    SceneObject& Make(std::unique_ptr<SceneObject> effect) {
        return ctx.Scene().Instantiate(*effect, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    }

    HeadlessContext ctx;
};

// Only the root asks for destroyWhenDone, so its removal has to wait for the child's emitter as
// well as its own.
TEST_F(ParticleEffectTest, AnEffectGoesOnceEveryEmitterBelowItHasEnded) {
    auto boom = std::make_unique<SceneObject>("Boom");
    Emitter(*boom, 0.1f, 0.2f).destroyWhenDone = true;
    Emitter(boom->AddChild(std::make_unique<SceneObject>("Smoke")), 0.1f, 1.5f);
    SceneObject& effect = Make(std::move(boom));
    const ParticleEffect& flash = *effect.GetComponent<ParticleEffect>();
    const ParticleEffect& puffs = *effect.FindChild("Smoke")->GetComponent<ParticleEffect>();
    // A Ref can be asked whether its object still exists. The plain references above must not be
    // touched after the effect has gone.
    const Ref<SceneObject> ref(effect);

    // Half a second is past the flash's end at 0.3 and before 1.5, the shortest time a puff can
    // last.
    ctx.StepSeconds(0.5f);
    EXPECT_TRUE(flash.IsFinished());
    EXPECT_FALSE(puffs.IsFinished());
    EXPECT_TRUE(ref) << "its smoke is still in the air";
    // That makes 1.7 seconds in total, past the smoke's latest end at 0.1 + 1.5 = 1.6.
    ctx.StepSeconds(1.2f);
    EXPECT_FALSE(ref) << "gone once the last puff has died";

    // A looping emitter never ends: only removing it ends the effect.
    auto paper = std::make_unique<SceneObject>("Confetti");
    ParticleEffect& loop = Emitter(*paper, 0.5f, 0.5f);
    loop.looping = true;
    loop.destroyWhenDone = true;
    SceneObject& confetti = Make(std::move(paper));
    const Ref<SceneObject> loops(confetti);
    // Twenty durations long, so an emitter that ended after its first round would have been
    // removed by now.
    ctx.StepSeconds(10.0f);
    EXPECT_TRUE(loops);
    EXPECT_FALSE(confetti.GetComponent<ParticleEffect>()->Particles().empty());
}

TEST_F(ParticleEffectTest, ParticlesFadeOrTurnIntoTheirEndColourAndGrowOverTheirLife) {
    SceneObject o("Puff");  // the looks need no scene
    ParticleEffect& e = Emitter(o, 0.1f, 1.0f);
    e.color = {1.0f, 0.5f, 0.0f, 0.8f};
    e.size = 0.2f;
    // The braces zero what is not set below, so nothing random gets into the looks.
    ParticleEffect::Particle p{};
    p.color = e.color;
    p.lifetime = 2.0f;
    p.size = 0.2f;

    struct Case {
        bool useEndColor;
        float age;
        glm::vec4 color;
        float size;  // endSize 3
    };
    // Halfway, at age 1 of 2, alpha fades from 0.8 to 0.4 and size is 0.2 * (1 + (3 - 1) * 0.5) =
    // 0.4. With an end colour every channel is blended instead, so red goes from 1 to 0.5 and blue
    // from 0 to 0.5.
    const Case cases[] = {
        {false, 0.0f, {1.0f, 0.5f, 0.0f, 0.8f}, 0.2f},
        {false, 1.0f, {1.0f, 0.5f, 0.0f, 0.4f}, 0.4f},
        {false, 2.0f, {1.0f, 0.5f, 0.0f, 0.0f}, 0.6f},
        {true, 1.0f, {0.5f, 0.25f, 0.5f, 0.4f}, 0.4f},
        {true, 2.0f, {0.0f, 0.0f, 1.0f, 0.0f}, 0.6f},
    };
    e.endColor = {0.0f, 0.0f, 1.0f, 0.0f};
    // A factor on the particle's own size, not a size in units: 0.2 * 3 = 0.6 at the end of its
    // life.
    e.endSize = 3.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.useEndColor << " at " << c.age);
        e.useEndColor = c.useEndColor;
        p.age = c.age;
        const glm::vec4 color = e.ColorOf(p);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(color[i], c.color[i], 1e-6f);
        }
        EXPECT_NEAR(e.SizeOf(p), c.size, 1e-6f);
    }
}

TEST_F(ParticleEffectTest, ConfettiShootsUpInAFanFromItsAreaInBrightColours) {
    auto paper = std::make_unique<SceneObject>("Confetti");
    auto& config = paper->AddComponent<ParticleEffect>();
    config.shape = "Confetti";
    config.burstCount = 200;
    // The cap must not be below the burst, or the count of 200 checked below could not be reached.
    config.maxParticles = 200;
    config.emitArea = {3.0f, 0.5f};
    const ParticleEffect& e = *ctx.Scene()
                                   .Instantiate(*paper, {1, 2, 0}, glm::quat(1, 0, 0, 0))
                                   .GetComponent<ParticleEffect>();
    ASSERT_EQ(e.Particles().size(), 200u);
    // Both start beyond any possible position, so the first particle replaces them.
    float left = 1e9f, right = -1e9f;
    for (const auto& p : e.Particles()) {
        EXPECT_GT(p.velocity.y, std::abs(p.velocity.x)) << "up, at most 45 degrees off";
        // No step has run, so particles are still where they were born. The area's numbers are
        // half extents around the object: x runs from -2 to 4 for an object at 1.
        EXPECT_LE(std::abs(p.position.x - 1.0f), 3.0f);
        EXPECT_LE(std::abs(p.position.y - 2.0f), 0.5f);
        left = std::min(left, p.position.x);
        right = std::max(right, p.position.x);
        // Bright: one channel near full, none dark.
        EXPECT_GT(std::max({p.color.r, p.color.g, p.color.b}), 0.95f);
        EXPECT_GT(std::min({p.color.r, p.color.g, p.color.b}), 0.1f);
    }
    EXPECT_GT(right - left, 5.0f) << "spread over the area";
}

}  // namespace
}  // namespace host
