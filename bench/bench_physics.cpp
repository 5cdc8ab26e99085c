// Cost of one physics step of a 300-piece pile in its first 5 s after the drop (awake, full of
// contacts), on raw Bullet and through the engine (scene objects, contact reports delivered to
// a component on every piece). Both start from the same deterministic state and use the same
// tuning, shapes and per-body rest; the difference is the engine's own work per step.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "EnginePile.h"
#include "PileScenario.h"
#include "host/physics/Collision.h"
#include "host/physics/PhysicsTuning.h"
#include "host/scene/Scene.h"

namespace {

constexpr int kPieces = 300;
constexpr int kSteps = 300;  // 5 s at 60 Hz
constexpr int kColumns = 20;
constexpr float kCell = 1.5f;  // wider than any piece in any direction
constexpr float kPlatformHalfWidth = 16.0f;
constexpr float kPlatformHalfDepth = 2.0f;

struct Placed {
    pile::PieceSpec spec;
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
        const pile::Bounds b = pile::PieceBounds(p.spec, glm::mat4(1.0f));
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
            auto compound = pile::RawShape(p.spec, shapes_);
            btVector3 inertia(0, 0, 0);
            compound->calculateLocalInertia(p.spec.mass, inertia);
            const glm::quat q = glm::angleAxis(p.angle, glm::vec3(0, 0, 1));
            const glm::vec3 com = p.at + q * p.spec.centerOfMass;
            btRigidBody::btRigidBodyConstructionInfo bi(p.spec.mass, nullptr, compound.get(),
                                                        inertia);
            bi.m_startWorldTransform =
                btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(com.x, com.y, com.z));
            bodies_.push_back(std::make_unique<btRigidBody>(bi));
            btRigidBody& body = *bodies_.back();
            host::ApplyBodyTuning(body, tuning_);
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
                pile::SpawnPiece(ctx_, p.spec, "Piece" + std::to_string(i++), p.at, p.angle);
            counters_.push_back(&o.AddComponent<NeighbourCount>());
        }
    }
    void Step() { ctx_.Step(1); }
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

// Keeps each run's time per iteration so the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            seconds[r.benchmark_name()] = r.real_accumulated_time / double(r.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto raw = reporter.seconds.find("BM_RawBullet/iterations:5");
    const auto engine = reporter.seconds.find("BM_Engine/iterations:5");
    if (raw != reporter.seconds.end() && engine != reporter.seconds.end()) {
        std::printf("raw: %.3f ms/step, engine: %.3f ms/step\n", raw->second * 1e3 / kSteps,
                    engine->second * 1e3 / kSteps);
        std::printf("engine/raw ratio: %.3f\n", engine->second / raw->second);
    }
    benchmark::Shutdown();
    return 0;
}
