// A 200-piece mixed pile dropped one by one through the engine (scene objects with rigid bodies
// and colliders, stepped by the frame loop) must come to rest soon after the last landing,
// stay put, keep its contact reports going while it rests, and let nothing sink through.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "../../bench/EnginePile.h"
#include "host/physics/Collision.h"
#include "host/scene/Scene.h"

namespace host {
namespace {

constexpr int kStepsPerSecond = 60;
// Most piles rest within 2 s of the last landing (9 of these seeds, 48 of seeds 1-60). The rest
// is real motion, not the rest rule (asleep within 0.12 s of the last body moving): a landslide
// down the flank, or a piece falling off the top of a 15-23-unit pile, takes up to 2.4 s
// (docs/physics-tuning.md).
constexpr double kSleepLimitSeconds = 2.5;
constexpr float kMaxSpeedAtSleep = 0.1f;
constexpr float kMaxDriftWhileAsleep = 0.01f;
// A piece falling off the top of a 9-unit pile lands at up to ~13 units/s, 0.22 per step; a
// contact deeper than this, or a piece that far below the platform top, went through.
constexpr float kMaxPenetration = 0.3f;

// Counts touching collider pairs per neighbouring piece, as a merging piece does.
class PieceWatch : public Component {
public:
    bool landed = false;
    int staysThisStep = 0;
    float deepest = 0;
    std::unordered_map<std::string, int> touches;

    void OnContactBegin(const Collision& c) override {
        landed = true;
        ++touches[c.other->BodyOwner().Name()];
        Look(c);
    }
    void OnContactStay(const Collision& c) override {
        ++staysThisStep;
        Look(c);
    }
    void OnContactEnd(const Collision& c) override { --touches[c.other->BodyOwner().Name()]; }

private:
    void Look(const Collision& c) {
        for (const ContactPoint& p : c.contacts) {
            deepest = std::max(deepest, -p.separation);
        }
    }
};

struct Piece {
    pile::PieceRecipe recipe;
    SceneObject* object = nullptr;  // null once removed
    PieceWatch* watch = nullptr;
    int landStep = -1;
    bool checkedAsleep = false;
};

class EnginePile {
public:
    explicit EnginePile(uint32_t seed) : rng(seed) {
        SceneObject& platform = ctx.Create("Platform");
        platform.SetLocalPosition({0, -0.5f * options.platformThickness, 0});
        platform.AddComponent<BoxCollider>().SetSize({2 * options.platformHalfWidth,
                                                      options.platformThickness,
                                                      2 * options.platformHalfDepth});
    }

    void Step() {
        for (Piece& p : pieces) {
            if (p.watch) {
                p.watch->staysThisStep = 0;
            }
        }
        if (dropped < options.pieceCount && step >= nextDrop &&
            (pieces.empty() || pieces.back().landStep >= 0)) {
            Drop();
            nextDrop = step + options.dropIntervalSteps;
        }
        ctx.Step(1);
        ++step;
        for (Piece& p : pieces) {
            if (!p.object) {
                continue;
            }
            if (p.landStep < 0 && p.watch->landed) {
                p.landStep = step;
            }
            deepest = std::max(deepest, p.watch->deepest);
            // A sleeping piece has not moved since it was last looked at.
            const bool sleeping = p.object->GetComponent<Rigidbody>()->IsSleeping();
            if (sleeping && p.checkedAsleep) {
                continue;
            }
            p.checkedAsleep = sleeping;
            const pile::Bounds b = pile::PieceBounds(p.recipe, *p.object);
            const float w = options.platformHalfWidth;
            // Wholly beside the platform nothing can hold it up any more: the game removes it.
            if (b.hi.y < options.killY || b.lo.x > w || b.hi.x < -w) {
                ctx.Scene().Destroy(*p.object);
                p.object = nullptr;
                p.watch = nullptr;
                if (p.landStep < 0) {
                    p.landStep = step;
                }
            } else if (b.lo.x > -w && b.hi.x < w && b.lo.y < -kMaxPenetration) {
                ++tunnelEvents;
            }
        }
    }

    bool AllLanded() const {
        return dropped == options.pieceCount &&
               std::all_of(pieces.begin(), pieces.end(),
                           [](const Piece& p) { return p.landStep >= 0; });
    }
    int LastLanding() const {
        int last = -1;
        for (const Piece& p : pieces) {
            last = std::max(last, p.landStep);
        }
        return last;
    }
    template <class F>
    void ForLive(F&& f) const {
        for (const Piece& p : pieces) {
            if (p.object) {
                f(p);
            }
        }
    }
    bool AllAsleep() const {
        bool all = true;
        ForLive([&](const Piece& p) {
            const Rigidbody& rb = *p.object->GetComponent<Rigidbody>();
            all = all && rb.IsSleeping() && glm::length(rb.Velocity()) < kMaxSpeedAtSleep;
        });
        return all;
    }
    std::vector<glm::vec3> Positions() const {
        std::vector<glm::vec3> out;
        for (const Piece& p : pieces) {
            out.push_back(p.object ? p.object->Position() : glm::vec3(0.0f));
        }
        return out;
    }
    float MaxDisplacementSince(const std::vector<glm::vec3>& before) const {
        float worst = 0;
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (pieces[i].object) {
                worst = std::max(worst, glm::length(pieces[i].object->Position() - before[i]));
            }
        }
        return worst;
    }
    int LiveCount() const {
        int n = 0;
        ForLive([&](const Piece&) { ++n; });
        return n;
    }

    pile::ScenarioOptions options;
    HeadlessContext ctx;
    pile::Rng rng;
    std::vector<Piece> pieces;
    int step = 0, nextDrop = 0, dropped = 0, tunnelEvents = 0;
    float deepest = 0;

private:
    float PileTop() const {
        float top = 0;
        ForLive([&](const Piece& p) {
            if (p.landStep >= 0) {
                const pile::Bounds b = pile::PieceBounds(p.recipe, *p.object);
                if (b.hi.x > -options.platformHalfWidth && b.lo.x < options.platformHalfWidth &&
                    b.lo.y > -options.platformThickness) {
                    top = std::max(top, b.hi.y);
                }
            }
        });
        return top;
    }

    void Drop() {
        Piece p;
        p.recipe = pile::DrawPiece(rng);
        const float x = rng.Range(-options.dropXSpread, options.dropXSpread);
        const float angle = rng.Range(0.0f, float(SIMD_2_PI));
        const float y = PileTop() + options.dropHeightAbovePile + p.recipe.radius;
        p.object =
            &pile::SpawnPiece(ctx, p.recipe, "Piece" + std::to_string(dropped), {x, y, 0}, angle);
        p.watch = &p.object->AddComponent<PieceWatch>();
        pieces.push_back(std::move(p));
        ++dropped;
    }
};

class PileSleep : public ::testing::TestWithParam<uint32_t> {};

TEST_P(PileSleep, ComesToRestStaysStillKeepsReportingAndNothingTunnels) {
    EnginePile pile(GetParam());
    const int dropLimit = pile.options.pieceCount * 10 * kStepsPerSecond;
    while (!pile.AllLanded() && pile.step < dropLimit) {
        pile.Step();
    }
    ASSERT_TRUE(pile.AllLanded());
    const int landed = pile.LastLanding();

    // Measured at one step past the limit so a miss shows how far off it was.
    const int sleepLimit = landed + static_cast<int>(kSleepLimitSeconds * kStepsPerSecond) + 60;
    while (!pile.AllAsleep() && pile.step < sleepLimit) {
        pile.Step();
    }
    const double sleepSeconds = double(pile.step - landed) / kStepsPerSecond;
    const bool asleep = pile.AllAsleep();
    const std::vector<glm::vec3> before = pile.Positions();
    for (int i = 0; i < 10 * kStepsPerSecond; ++i) {
        pile.Step();
    }
    const float drift = pile.MaxDisplacementSince(before);

    std::printf(
        "seed %u: on platform %d, asleep %.2f s after last landing, drift %.4f, "
        "deepest contact %.3f\n",
        GetParam(), pile.LiveCount(), sleepSeconds, drift, pile.deepest);
    RecordProperty("sleep_seconds", std::to_string(sleepSeconds));

    EXPECT_TRUE(asleep);
    EXPECT_LE(sleepSeconds, kSleepLimitSeconds);
    EXPECT_LT(drift, kMaxDriftWhileAsleep);
    EXPECT_TRUE(pile.AllAsleep()) << "still asleep 10 s later";
    EXPECT_EQ(pile.tunnelEvents, 0);
    EXPECT_LT(pile.deepest, kMaxPenetration);
    EXPECT_GE(pile.LiveCount(), 40) << "the platform holds a real pile";

    // Resting pieces still hear their contacts every step, and both sides of a pair agree on
    // how many collider pairs touch.
    pile.ForLive([&](const Piece& p) {
        EXPECT_GT(p.watch->staysThisStep, 0) << p.object->Name() << " rests on nothing";
        for (const auto& [other, count] : p.watch->touches) {
            EXPECT_GE(count, 0) << p.object->Name() << " ended more than began with " << other;
            if (SceneObject* o = pile.ctx.Scene().Find(other); o && other != "Platform") {
                const auto& back = o->GetComponent<PieceWatch>()->touches;
                const auto it = back.find(p.object->Name());
                EXPECT_EQ(it == back.end() ? 0 : it->second, count)
                    << p.object->Name() << " and " << other;
            }
        }
    });
}

INSTANTIATE_TEST_SUITE_P(TenSeeds, PileSleep, ::testing::Range(1u, 11u));

}  // namespace
}  // namespace host
