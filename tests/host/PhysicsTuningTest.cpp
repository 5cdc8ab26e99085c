// Drops a 200-piece mixed pile for each of 10 seeds on a raw Bullet world with the game's
// tuning and checks the pile comes to rest quickly, stays put and nothing sinks through.
// The pile builder lives in bench/PileScenario.h so benchmarks can build the same pile.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../../bench/PileScenario.h"
#include "host/physics/PhysicsTuning.h"

namespace {

constexpr int kStepsPerSecond = 60;
// Goal is 2 s after the last landing; the tuning reaches 0.2-3.3 s over these seeds (see
// docs/physics-tuning.md), so this bound guards against regressions while the goal is open.
constexpr double kSleepLimitSeconds = 5.0;
constexpr float kMaxSpeedAtSleep = 0.1f;
constexpr float kMaxDriftWhileAsleep = 0.01f;
// One step of travel at impact speed is ~0.13; more than this is a piece inside another.
constexpr float kMaxPenetration = 0.3f;

class PileSettles : public ::testing::TestWithParam<uint32_t> {};

TEST_P(PileSettles, SleepsQuicklyStaysStillAndNothingTunnels) {
    pile::ScenarioOptions options;
    options.seed = GetParam();
    pile::PileScenario scenario(options);

    const int dropLimit = options.pieceCount * 10 * kStepsPerSecond;
    while (!scenario.AllLanded() && scenario.StepIndex() < dropLimit) {
        scenario.Step();
    }
    ASSERT_TRUE(scenario.AllLanded());
    const int landed = scenario.LastLandingStep();

    const int sleepLimit = landed + static_cast<int>(kSleepLimitSeconds * kStepsPerSecond);
    while (!scenario.AllAsleep() && scenario.StepIndex() < sleepLimit) {
        scenario.Step();
    }
    const double sleepSeconds = double(scenario.StepIndex() - landed) / kStepsPerSecond;
    const float speedAtSleep = scenario.MaxSpeedAtSleep();
    const std::vector<btVector3> before = scenario.Positions();
    for (int i = 0; i < 10 * kStepsPerSecond; ++i) {
        scenario.Step();
    }
    const float drift = scenario.MaxDisplacementSince(before);

    std::printf(
        "seed %u: on platform %d, sleep %.2f s after last landing, v@sleep %.3f, "
        "drift %.4f, max penetration %.3f\n",
        GetParam(), scenario.LiveBodyCount(), sleepSeconds, speedAtSleep, drift,
        scenario.MaxPenetration());
    RecordProperty("sleep_seconds", std::to_string(sleepSeconds));
    RecordProperty("on_platform", scenario.LiveBodyCount());

    EXPECT_LE(sleepSeconds, kSleepLimitSeconds);
    EXPECT_TRUE(scenario.AllAsleep());
    EXPECT_LT(speedAtSleep, kMaxSpeedAtSleep);
    EXPECT_LT(drift, kMaxDriftWhileAsleep);
    EXPECT_EQ(scenario.TunnelEvents(), 0);
    EXPECT_LT(scenario.MaxPenetration(), kMaxPenetration);
    // The platform holds a real pile; the rest spill over the edges.
    EXPECT_GE(scenario.LiveBodyCount(), 40);
}

INSTANTIATE_TEST_SUITE_P(TenSeeds, PileSettles, ::testing::Range(1u, 11u));

// A world with a static floor and the tuning applied, for the RestKeeper cases.
struct SmallWorld {
    host::PhysicsTuning tuning;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape floorShape{btVector3(5, 0.5f, 2)};
    btBoxShape boxShape{btVector3(0.4f, 0.4f, 0.4f)};
    btRigidBody floor{btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &floorShape)};
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    host::RestKeeper rest{tuning};

    SmallWorld() {
        host::ApplyWorldTuning(world, tuning);
        floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        host::ApplyBodyTuning(floor, tuning);
        world.addRigidBody(&floor);
    }
    ~SmallWorld() {
        for (auto& body : bodies) {
            world.removeRigidBody(body.get());
        }
        world.removeRigidBody(&floor);
    }
    btRigidBody& AddBox(float x, float y) {
        btVector3 inertia;
        boxShape.calculateLocalInertia(1, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &boxShape, inertia);
        info.m_startWorldTransform.setOrigin(btVector3(x, y, 0));
        bodies.push_back(std::make_unique<btRigidBody>(info));
        host::ApplyBodyTuning(*bodies.back(), tuning);
        world.addRigidBody(bodies.back().get());
        rest.Track(*bodies.back());
        return *bodies.back();
    }
    void Step(int steps) {
        for (int i = 0; i < steps; ++i) {
            world.stepSimulation(pile::kStepSeconds, 0, pile::kStepSeconds);
            rest.Update(world, pile::kStepSeconds);
        }
    }
};

TEST(RestKeeper, FallingBodyNeverRestsAndLandedOneDoes) {
    SmallWorld w;
    btRigidBody& box = w.AddBox(0, 20);
    w.Step(60);  // one second of free fall: slow only at the very start, never supported
    EXPECT_FALSE(w.rest.IsResting(box));
    EXPECT_LT(box.getWorldTransform().getOrigin().y(), 16);
    w.Step(180);
    EXPECT_TRUE(w.rest.IsResting(box));
    EXPECT_EQ(box.getInvMass(), 0);
    EXPECT_FLOAT_EQ(w.rest.MassOf(box), 1);
    EXPECT_NEAR(box.getWorldTransform().getOrigin().y(), 0.4f, 0.05f);
}

TEST(RestKeeper, ImpactWakesRestingBodyAndItGetsItsMassBack) {
    SmallWorld w;
    btRigidBody& below = w.AddBox(0, 0.4f);
    w.Step(60);
    ASSERT_TRUE(w.rest.IsResting(below));
    // Lands off-centre on the resting box: it must wake and take the load as a dynamic body.
    btRigidBody& above = w.AddBox(0.3f, 3);
    bool woke = false;
    for (int i = 0; i < 120; ++i) {
        w.Step(1);
        woke = woke || !w.rest.IsResting(below);
    }
    EXPECT_TRUE(woke);
    w.Step(240);
    EXPECT_TRUE(w.rest.IsResting(below));
    EXPECT_TRUE(w.rest.IsResting(above));
    EXPECT_GT(above.getWorldTransform().getOrigin().y(), 0.7f);  // on top, not inside
    w.rest.Untrack(below);
    EXPECT_FLOAT_EQ(below.getInvMass(), 1);
}

}  // namespace
