// Cost of one physics step of a 300-piece pile in its first 5 s after the drop (awake, full of
// contacts), on raw Bullet and through the engine (scene objects, contact reports delivered to
// a component on every piece). Both start from the same deterministic state and use the same
// tuning, shapes and per-body rest; the difference is the engine's own work per step.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "EnginePile.h"
#include "PileScenario.h"
#include "host/physics/Collision.h"
#include "host/physics/PhysicsTuning.h"
#include "host/physics/PhysicsWorld.h"
#include "host/scene/Scene.h"

namespace {

constexpr int kPieces = 300;
constexpr int kSteps = 300;  // 5 s at 60 Hz
constexpr int kColumns = 20;
constexpr float kCell = 1.5f;  // wider than any piece in any direction
constexpr float kPlatformHalfWidth = 16.0f;
constexpr float kPlatformHalfDepth = 2.0f;

struct Placed {
    pile::PieceRecipe recipe;
    glm::vec3 at;
    float angle;
};

// The drop: 300 pieces in a 20-wide grid of cells above a platform wide enough to hold them.
std::vector<Placed> MakeDrop() {
    pile::Rng rng(1);
    std::vector<Placed> out;
    for (int i = 0; i < kPieces; ++i) {
        Placed p{pile::DrawPiece(rng), {}, 0};
        p.angle = rng.Range(-0.3f, 0.3f);
        const pile::Bounds b = pile::PieceBounds(p.recipe, glm::mat4(1.0f));
        const glm::vec3 centre = 0.5f * (b.lo + b.hi);
        const float x = (float(i % kColumns) - 0.5f * float(kColumns - 1)) * kCell;
        const float y = 0.8f + float(i / kColumns) * kCell;
        p.at = glm::vec3(x, y, 0) - glm::vec3(centre.x, centre.y, 0);
        out.push_back(p);
    }
    return out;
}

const std::vector<Placed>& Drop() {
    static const std::vector<Placed> drop = MakeDrop();
    return drop;
}

// Raw Bullet with the engine's tuning, shapes, platform and per-body rest.
class RawPile {
public:
    RawPile() : rest_(tuning_) {
        host::ApplyWorldTuning(world_, tuning_);
        auto platform = std::make_unique<btCompoundShape>(true, 1);
        auto box = std::make_unique<host::PaddedBoxShape>(
            btVector3(kPlatformHalfWidth, 0.5f, kPlatformHalfDepth));
        platform->addChildShape(btTransform::getIdentity(), box.get());
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, platform.get());
        info.m_startWorldTransform.setOrigin(btVector3(0, -0.5f, 0));
        platform_ = std::make_unique<btRigidBody>(info);
        platform_->setFriction(tuning_.friction);
        platform_->setRollingFriction(tuning_.rollingFriction);
        platform_->setRestitution(tuning_.restitution);
        world_.addRigidBody(platform_.get());
        shapes_.push_back(std::move(box));
        shapes_.push_back(std::move(platform));

        for (const Placed& p : Drop()) {
            auto compound = pile::RawShape(p.recipe, shapes_);
            btVector3 inertia(0, 0, 0);
            compound->calculateLocalInertia(p.recipe.mass, inertia);
            // The body's frame is its centre of mass, composed the way the engine composes it,
            // so both piles start bit for bit alike.
            const glm::quat q = glm::angleAxis(p.angle, glm::vec3(0, 0, 1));
            const glm::vec3& com = p.recipe.centerOfMass;
            btRigidBody::btRigidBodyConstructionInfo bi(p.recipe.mass, nullptr, compound.get(),
                                                        inertia);
            bi.m_startWorldTransform =
                btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.at.x, p.at.y, p.at.z)) *
                btTransform(btQuaternion::getIdentity(), btVector3(com.x, com.y, com.z));
            bodies_.push_back(std::make_unique<btRigidBody>(bi));
            btRigidBody& body = *bodies_.back();
            host::ApplyBodyTuning(body, tuning_, pile::IsRound(p.recipe));
            world_.addRigidBody(&body);
            rest_.Track(body);
            shapes_.push_back(std::move(compound));
        }
    }
    ~RawPile() {
        for (auto& b : bodies_) {
            world_.removeRigidBody(b.get());
        }
        world_.removeRigidBody(platform_.get());
    }
    RawPile(const RawPile&) = delete;
    RawPile& operator=(const RawPile&) = delete;

    void Step() {
        world_.stepSimulation(pile::kStepSeconds, 0, pile::kStepSeconds);
        rest_.Update(world_, pile::kStepSeconds);
    }
    btDiscreteDynamicsWorld& World() { return world_; }

private:
    host::PhysicsTuning tuning_;
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
    host::RestKeeper rest_;
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::unique_ptr<btRigidBody> platform_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
};

// What a merging piece does with its reports: counts contacts per neighbour by name.
class NeighbourCount : public host::Component {
public:
    std::unordered_map<std::string, int> counts;
    long reports = 0;

    void OnContactBegin(const host::Collision& c) override { Count(c); }
    void OnContactStay(const host::Collision& c) override { Count(c); }
    void OnContactEnd(const host::Collision& c) override { Count(c); }

private:
    void Count(const host::Collision& c) {
        ++counts[c.OtherObject().Name()];
        ++reports;
    }
};

class EnginePile {
public:
    EnginePile() {
        host::SceneObject& platform = ctx_.Create("Platform");
        platform.SetLocalPosition({0, -0.5f, 0});
        platform.AddComponent<host::BoxCollider>().SetSize(
            {2 * kPlatformHalfWidth, 1, 2 * kPlatformHalfDepth});
        int i = 0;
        for (const Placed& p : Drop()) {
            host::SceneObject& o =
                pile::SpawnPiece(ctx_, p.recipe, "Piece" + std::to_string(i++), p.at, p.angle);
            counters_.push_back(&o.AddComponent<NeighbourCount>());
        }
    }
    void Step() { ctx_.Step(1); }
    btDiscreteDynamicsWorld& World() { return ctx_.Scene().Physics().Bullet(); }
    long Reports() const {
        long n = 0;
        for (const NeighbourCount* c : counters_) {
            n += c->reports;
        }
        return n;
    }

private:
    host::HeadlessContext ctx_;
    std::vector<NeighbourCount*> counters_;
};

template <class Pile>
void StepPile(benchmark::State& state) {
    long reports = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto pile = std::make_unique<Pile>();
        pile->Step();  // bodies enter the world
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i) {
            pile->Step();
        }
        state.PauseTiming();
        if constexpr (std::is_same_v<Pile, EnginePile>) {
            reports = pile->Reports();
        }
        pile.reset();
        state.ResumeTiming();
    }
    state.counters["ms_per_step"] =
        benchmark::Counter(double(state.iterations()) * kSteps * 1e-3,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (reports) {
        state.counters["reports_per_step"] = double(reports) / (kSteps + 1);
    }
}

void BM_RawBullet(benchmark::State& state) {
    StepPile<RawPile>(state);
}
void BM_Engine(benchmark::State& state) {
    StepPile<EnginePile>(state);
}
BENCHMARK(BM_RawBullet)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Engine)->Unit(benchmark::kMillisecond)->Iterations(5);

// Bodies that rest (RestKeeper made them static), not counting the platform.
int RestingBodies(btDiscreteDynamicsWorld& world) {
    int n = 0;
    for (int i = 0; i < world.getNumCollisionObjects(); ++i) {
        const btCollisionObject* o = world.getCollisionObjectArray()[i];
        n += o->isStaticObject() && o->getActivationState() == ISLAND_SLEEPING ? 1 : 0;
    }
    return n;
}

// Whether both piles did exactly the same physics: every body where the other one is, bit for
// bit, after the timed steps. Otherwise the ratio would compare two different piles (a pile is
// chaotic: a rounding difference in one start pose changes how many pieces rest by half).
void CheckSamePhysics() {
    RawPile raw;
    EnginePile engine;
    btDiscreteDynamicsWorld& a = raw.World();
    btDiscreteDynamicsWorld& b = engine.World();
    int restingSteps[2] = {0, 0};
    for (int i = 0; i <= kSteps; ++i) {
        raw.Step();
        engine.Step();
        restingSteps[0] += RestingBodies(a);
        restingSteps[1] += RestingBodies(b);
    }
    int differ = 0;
    const int n = std::min(a.getNumCollisionObjects(), b.getNumCollisionObjects());
    for (int i = 0; i < n; ++i) {
        const btCollisionObject* x = a.getCollisionObjectArray()[i];
        const btCollisionObject* y = b.getCollisionObjectArray()[i];
        differ += x->getWorldTransform() == y->getWorldTransform() ? 0 : 1;
    }
    const bool same = differ == 0 && a.getNumCollisionObjects() == b.getNumCollisionObjects();
    std::printf(
        "same physics: %s (%d of %d bodies differ after %d steps); resting at the end: "
        "raw %d, engine %d; average resting: raw %.1f, engine %.1f\n",
        same ? "yes" : "NO", differ, n, kSteps + 1, RestingBodies(a), RestingBodies(b),
        double(restingSteps[0]) / (kSteps + 1), double(restingSteps[1]) / (kSteps + 1));
}

// This thread's CPU seconds: unlike wall time, they leave out the time the thread waited for a
// core while other work ran on the machine.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// CPU seconds for the timed steps of one pile, built and entered outside the timing.
template <class Pile>
double TimeOnce() {
    auto pile = std::make_unique<Pile>();
    pile->Step();
    const double start = ThreadSeconds();
    for (int i = 0; i < kSteps; ++i) {
        pile->Step();
    }
    return ThreadSeconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
    // `--profile raw` or `--profile engine`: only that pile's timed steps, for a profiler.
    if (argc == 3 && std::string(argv[1]) == "--profile") {
        const bool raw = std::string(argv[2]) == "raw";
        for (int i = 0; i < 5; ++i) {
            raw ? TimeOnce<RawPile>() : TimeOnce<EnginePile>();
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CheckSamePhysics();

    // The ratio from alternating runs, best CPU time of each: other work on the machine comes
    // and goes within seconds and would otherwise land on one side only.
    constexpr int kRounds = 15;
    double raw = 1e9, engine = 1e9;
    for (int r = 0; r < kRounds; ++r) {
        raw = std::min(raw, TimeOnce<RawPile>());
        engine = std::min(engine, TimeOnce<EnginePile>());
    }
    std::printf("raw: %.3f ms/step, engine: %.3f ms/step (CPU time, best of %d alternating runs)\n",
                raw * 1e3 / kSteps, engine * 1e3 / kSteps, kRounds);
    std::printf("engine/raw ratio: %.3f\n", engine / raw);
    return 0;
}
