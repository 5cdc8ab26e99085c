// The game's own piece templates, thrown one by one onto a platform as the conveyor throws
// them, must settle like the engine's test pile: every body asleep within 2 s of the last
// landing, and still over the next 10 s.

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "app/GameComponents.h"
#include "host/data/SceneLoader.h"
#include "host/physics/Collider.h"
#include "host/physics/Rigidbody.h"
#include "host/random/Random.h"
#include "host/testing/HeadlessContext.h"
#include "pieces/ColliderTriggerSetter.h"
#include "pieces/Object.h"
#include "rules/EventController.h"

namespace game {
namespace {

constexpr int kPieces = 200;
constexpr double kSleepLimitSeconds = 2.0;

class TemplatePile : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override {
        EventController::ResetForTests();
        app::RegisterGameComponents();
    }
    void TearDown() override { EventController::ResetForTests(); }
};

TEST_P(TemplatePile, SettlesWithinTwoSecondsOfTheLastLandingAndStaysStill) {
    host::HeadlessContext ctx;
    host::AssetLibrary assets(HEAPFALL_SOURCE_DATA_DIR);
    host::SceneLoader(assets).LoadAll();
    std::vector<const host::SceneObject*> templates;
    for (const auto& name : assets.TemplateNames()) {
        const host::SceneObject* t = assets.FindTemplate(name);
        if (t->GetComponent<Object>()) {
            templates.push_back(t);
        }
    }
    ASSERT_EQ(templates.size(), 15u);

    host::SceneObject& platform = ctx.Create("Platform");
    platform.SetLocalPosition({0, -0.5f, 0});
    platform.AddComponent<host::BoxCollider>().SetSize({8, 1, 4});

    struct Thrown {
        host::Ref<host::SceneObject> object;
        bool moved = false;
        bool landed = false;
    };
    std::vector<Thrown> pieces;
    host::Random rng(GetParam());
    auto top = [&] {
        float y = 0;
        for (auto& p : pieces) {
            if (p.object) {
                y = std::max(y, p.object->Position().y);
            }
        }
        return y;
    };

    int step = 0;
    // One frame; a piece that left the platform goes, as the playfield check removes it.
    auto stepOnce = [&] {
        ctx.Step(1);
        ++step;
        for (auto& p : pieces) {
            host::SceneObject* o = p.object.Get();
            if (o && (o->Position().y < -3.0f || std::abs(o->Position().x) > 6.0f)) {
                ctx.Scene().Destroy(*o);
            }
        }
    };
    double nextDrop = 0;
    double lastLanding = -1;
    // Throw the next piece only once the last one has landed, as a player must wait for it.
    while (lastLanding < 0 && step < 60 * 600) {
        const double now = step / 60.0;
        if (static_cast<int>(pieces.size()) < kPieces && now >= nextDrop &&
            (pieces.empty() || pieces.back().landed)) {
            const host::SceneObject* t = templates[static_cast<size_t>(
                rng.Range(0, static_cast<int32_t>(templates.size())))];
            host::SceneObject& piece = ctx.Scene().Instantiate(
                *t, {rng.Range(-1.5f, 1.5f), top() + 3.0f, 0.0f}, glm::quat(1, 0, 0, 0));
            piece.GetComponentInChildren<ColliderTriggerSetter>()->SetTrigger(true);
            piece.GetComponent<host::Rigidbody>()->SetKinematic(false);
            pieces.push_back({&piece});
            nextDrop = now + 0.5;
        }
        stepOnce();
        for (auto& p : pieces) {
            host::SceneObject* o = p.object.Get();
            if (!o) {
                p.landed = true;  // fell off and was removed
                continue;
            }
            const float speed = glm::length(o->GetComponent<host::Rigidbody>()->Velocity());
            p.moved = p.moved || speed > 1.0f;
            p.landed = p.landed || (p.moved && speed < 0.3f);
        }
        if (static_cast<int>(pieces.size()) == kPieces && pieces.back().landed) {
            lastLanding = step / 60.0;
        }
    }
    ASSERT_GE(lastLanding, 0) << "the drops never finished";

    auto allAsleep = [&] {
        for (auto& p : pieces) {
            if (host::SceneObject* o = p.object.Get()) {
                auto* rb = o->GetComponent<host::Rigidbody>();
                if (!rb->IsSleeping() || glm::length(rb->Velocity()) >= 0.1f) {
                    return false;
                }
            }
        }
        return true;
    };
    while (!allAsleep() && step / 60.0 - lastLanding <= kSleepLimitSeconds) {
        stepOnce();
    }
    EXPECT_TRUE(allAsleep()) << "still awake " << kSleepLimitSeconds << " s after the last landing";

    std::vector<glm::vec3> rest;
    for (auto& p : pieces) {
        rest.push_back(p.object ? p.object->Position() : glm::vec3(0.0f));
    }
    for (int i = 0; i < 600; ++i) {
        stepOnce();
    }
    float drift = 0;
    int onPlatform = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (host::SceneObject* o = pieces[i].object.Get()) {
            drift = std::max(drift, glm::length(o->Position() - rest[i]));
            ++onPlatform;
            EXPECT_GT(o->Position().y, -0.3f) << o->Name() << " sank through the platform";
        }
    }
    EXPECT_LE(drift, 0.01f);
    EXPECT_GE(onPlatform, 30);
}

INSTANTIATE_TEST_SUITE_P(TenSeeds, TemplatePile, ::testing::Range(1u, 11u));

}  // namespace
}  // namespace game
