// The game's own piece templates, thrown one by one onto a platform as the conveyor throws
// them, must settle like the engine's test pile: every body asleep within 2 s of the last
// landing, and still over the next 10 s. The templates carry the special pieces' parts (the
// saw's blade, the splat images, the merged mark); with the specials' behaviour taken off the
// pile is the plain physics pile, and with it on every special goes off in the pile and the
// pile still comes to rest once the last of them is done.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "host/data/SceneLoader.h"
#include "host/physics/Collider.h"
#include "host/physics/Rigidbody.h"
#include "host/random/Random.h"
#include "host/testing/HeadlessContext.h"
#include "pieces/ChainSaw.h"
#include "pieces/ColliderTriggerSetter.h"
#include "pieces/GasolineBomb.h"
#include "pieces/Object.h"
#include "pieces/PaintBomb.h"
#include "pieces/RocketLauncher.h"
#include "rules/EventController.h"
#include "rules/RunStats.h"

namespace game {
namespace {

constexpr int kPieces = 200;
constexpr double kSleepLimitSeconds = 2.0;
// A pile the specials have blown holes in and kicked pieces off slumps for longer: its flanks
// are steeper and it loses pieces over the sides.
constexpr double kLiveSleepLimitSeconds = 5.0;

// The piece templates of the game's data (those with an Object).
std::vector<const host::SceneObject*> PieceTemplates(host::AssetLibrary& assets) {
    host::SceneLoader(assets).LoadAll();
    std::vector<const host::SceneObject*> templates;
    for (const auto& name : assets.TemplateNames()) {
        const host::SceneObject* t = assets.FindTemplate(name);
        if (t->GetComponent<Object>()) {
            templates.push_back(t);
        }
    }
    return templates;
}

// A piece made from its template at `at` and let go, as the conveyor throws it. With
// `specials` off, the special pieces' behaviours are taken off it, so it acts as a plain piece.
host::SceneObject& Throw(host::HeadlessContext& ctx, const host::SceneObject& piece, glm::vec3 at,
                         bool specials) {
    host::SceneObject& thrown = ctx.Scene().Instantiate(piece, at, glm::quat(1, 0, 0, 0));
    if (!specials) {
        for (host::Component* c : thrown.GetComponents<host::Component>()) {
            if (dynamic_cast<ChainSaw*>(c) || dynamic_cast<GasolineBomb*>(c) ||
                dynamic_cast<PaintBomb*>(c) || dynamic_cast<RocketLauncher*>(c)) {
                ctx.Scene().Destroy(*c);
            }
        }
    }
    thrown.GetComponentInChildren<ColliderTriggerSetter>()->SetTrigger(true);
    thrown.GetComponent<host::Rigidbody>()->SetKinematic(false);
    return thrown;
}

// A headless scene with the game's 15 piece templates.
class TemplatePileTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventController::ResetForTests();
        RunStats::Reset();
        app::RegisterGameComponents();
        templates = PieceTemplates(assets);
        ASSERT_EQ(templates.size(), 15u);
    }
    void TearDown() override {
        EventController::ResetForTests();
        RunStats::Reset();
    }

    // A platform with its top at y = 0.
    void AddPlatform(glm::vec3 size) {
        host::SceneObject& platform = ctx.Create("Platform");
        platform.SetLocalPosition({0, -0.5f, 0});
        platform.AddComponent<host::BoxCollider>().SetSize(size);
    }

    host::HeadlessContext ctx;
    host::AssetLibrary assets{HEAPFALL_SOURCE_DATA_DIR};
    std::vector<const host::SceneObject*> templates;
};

class TemplatePile : public TemplatePileTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    // Throws the pile and checks that it is asleep `sleepLimit` seconds after the last landing
    // and then stays still. With `specials` off, the special pieces' behaviours are taken off
    // each piece as it is made, so they act as plain pieces.
    void ThrowAndSettle(uint32_t seed, bool specials, double sleepLimit, int minimumOnPlatform);
};

void TemplatePile::ThrowAndSettle(uint32_t seed, bool specials, double sleepLimit,
                                  int minimumOnPlatform) {
    AddPlatform({8, 1, 4});

    struct Thrown {
        host::Ref<host::SceneObject> object;
        bool moved = false;
        bool landed = false;
    };
    std::vector<Thrown> pieces;
    host::Random rng(seed);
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
    // A saw still cutting keeps the pile busy.
    auto sawRunning = [&] {
        for (auto& p : pieces) {
            const host::SceneObject* o = p.object.Get();
            const auto* saw = o ? o->GetComponent<ChainSaw>() : nullptr;
            if (saw && saw->IsRunning()) {
                return true;
            }
        }
        return false;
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
            pieces.push_back(
                {&Throw(ctx, *t, {rng.Range(-1.5f, 1.5f), top() + 3.0f, 0.0f}, specials)});
            nextDrop = now + 0.5;
        }
        stepOnce();
        for (auto& p : pieces) {
            host::SceneObject* o = p.object.Get();
            if (!o) {
                p.landed = true;  // fell off, was removed or blown up
                continue;
            }
            const float speed = glm::length(o->GetComponent<host::Rigidbody>()->Velocity());
            p.moved = p.moved || speed > 1.0f;
            p.landed = p.landed || (p.moved && speed < 0.3f);
        }
        if (static_cast<int>(pieces.size()) == kPieces && pieces.back().landed && !sawRunning()) {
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
    // Measured up to a second past the limit so a miss shows how far off it was.
    while (!allAsleep() && step / 60.0 - lastLanding <= sleepLimit + 1.0) {
        stepOnce();
    }
    const double sleepSeconds = step / 60.0 - lastLanding;
    EXPECT_TRUE(allAsleep()) << "still awake " << sleepSeconds << " s after the last landing";
    EXPECT_LE(sleepSeconds, sleepLimit);
    RecordProperty("sleep_seconds", std::to_string(sleepSeconds));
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
            // The centre of mass, not the origin: a piece held by its top (the saw, the pan)
            // has its origin below the platform's top when it lies upside down.
            EXPECT_GT(o->GetComponent<host::Rigidbody>()->Position().y, -0.3f)
                << o->Name() << " sank through the platform";
        }
    }
    std::printf("seed %u: on platform %d, asleep %.2f s after last landing, drift %.4f\n", seed,
                onPlatform, sleepSeconds, drift);
    EXPECT_LE(drift, 0.01f);
    EXPECT_GE(onPlatform, minimumOnPlatform);
}

// A real pile stays on the platform: 36-112 pieces of the 200 thrown over these seeds, 29 when
// a 26-unit tower topples over the side in the last throws (seed 7).
TEST_P(TemplatePile, SettlesWithinTwoSecondsOfTheLastLandingAndStaysStill) {
    ThrowAndSettle(GetParam(), false, kSleepLimitSeconds, 25);
}

INSTANTIATE_TEST_SUITE_P(TenSeeds, TemplatePile, ::testing::Range(1u, 11u));

// The specials going off in the pile: cut, blown up and kicked pieces; the pile still comes to
// rest once the last piece has landed and no saw runs, and nothing goes through the platform.
class LiveSpecialsPile : public TemplatePile {};

TEST_P(LiveSpecialsPile, EverySpecialGoesOffAndThePileStillSettles) {
    ThrowAndSettle(GetParam(), true, kLiveSleepLimitSeconds, 1);
    const SpecialCounts& went = RunStats::specials;
    EXPECT_GT(went.saws, 0);
    EXPECT_GT(went.gasoline, 0);
    EXPECT_GT(went.paint, 0);
    EXPECT_GT(went.rockets, 0);
}

INSTANTIATE_TEST_SUITE_P(FiveSeeds, LiveSpecialsPile, ::testing::Range(1u, 6u));

// 500 pieces thrown one after another without waiting for any to land, as fast as a player
// tapping at the conveyor's quickest: none may pass through the platform, and the pile they
// make must come to rest. The specials act as plain pieces, so the pile is the physics' alone.
TEST_F(TemplatePileTest, FiveHundredPiecesThrownWithoutWaitingStayOnThePlatformAndComeToRest) {
    constexpr int kThrows = 500;
    constexpr float kHalfWidth = 6.0f;
    AddPlatform({2 * kHalfWidth, 1, 4});

    std::vector<host::Ref<host::SceneObject>> pieces;
    host::Random rng(1);
    int through = 0;
    // One frame. A piece whose centre is well below the platform's top, over the platform,
    // went through it; one that fell off a side is removed, as the playfield check removes it.
    auto stepOnce = [&] {
        ctx.Step(1);
        for (auto& ref : pieces) {
            host::SceneObject* o = ref.Get();
            if (!o) {
                continue;
            }
            // The centre of mass: a piece's origin is where the conveyor holds it, off its body.
            const glm::vec3 p = o->GetComponent<host::Rigidbody>()->Position();
            if (p.y < -0.3f && std::abs(p.x) < kHalfWidth - 0.3f) {
                ADD_FAILURE() << o->Name() << " went through the platform at x = " << p.x
                              << ", y = " << p.y;
                ++through;
                ctx.Scene().Destroy(*o);
            } else if (p.y < -3.0f) {
                ctx.Scene().Destroy(*o);
            }
        }
    };
    for (int i = 0; i < kThrows && through == 0; ++i) {
        const host::SceneObject* t =
            templates[static_cast<size_t>(rng.Range(0, static_cast<int32_t>(templates.size())))];
        // From where the conveyor holds a piece at a level's start, 10.5 above the platform.
        pieces.push_back(&Throw(ctx, *t, {rng.Range(-2.0f, 2.0f), 10.5f, 0.0f}, false));
        for (int frame = 0; frame < 6; ++frame) {  // a throw every 0.1 s
            stepOnce();
        }
    }
    ASSERT_EQ(through, 0);

    auto resting = [&] {
        int count = 0;
        for (auto& ref : pieces) {
            if (host::SceneObject* o = ref.Get()) {
                auto* rb = o->GetComponent<host::Rigidbody>();
                if (!rb->IsSleeping() || glm::length(rb->Velocity()) >= 0.1f) {
                    return -1;
                }
                ++count;
            }
        }
        return count;
    };
    int steps = 0;
    while (resting() < 0 && steps < 60 * 30) {
        stepOnce();
        ++steps;
    }
    const int onPlatform = resting();
    EXPECT_GE(onPlatform, 0) << "still moving 30 s after the last throw";
    RecordProperty("settle_seconds", std::to_string(steps / 60.0));
    RecordProperty("on_platform", onPlatform);
    EXPECT_GE(onPlatform, 50) << "too few pieces for a pile";
}

}  // namespace
}  // namespace game
