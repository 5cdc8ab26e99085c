// Cost of a physics step of a pile on raw Bullet and through the engine (scene objects, contact
// reports delivered to a component on every piece), in two phases: awake (the first 300 steps
// after the drop, full of moving contacts) and settled (300 steps once the pile has come to
// rest, every resting contact still reported every step). Piles of 300, 1000 and 2000 pieces.
// Both sides start from the same deterministic state and use the same tuning, shapes and
// per-body rest; the difference is the engine's own work per step.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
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

constexpr int kPhaseSteps = 300;  // 5 s at 60 Hz
constexpr float kCell = 1.5f;     // wider than any piece in any direction
constexpr float kPlatformHalfDepth = 2.0f;

// One pile: `pieces` dropped at once from a grid `columns` wide onto a platform a little wider.
// The settled phase starts at step `settledFrom`, when (nearly) every piece on the platform
// rests; the program prints how many do.
struct PileCase {
    int pieces;
    int columns;
    int settledFrom;
    int rounds;  // alternating timed runs of each side; the best of each counts
    float PlatformHalfWidth() const { return 0.5f * float(columns) * kCell + 1.0f; }
};

constexpr PileCase kCases[] = {
    {300, 20, 300, 15},
    {1000, 40, 1000, 9},
    {2000, 80, 1100, 7},
};

struct Placed {
    pile::PieceRecipe recipe;
    glm::vec3 at;
    float angle;
};

// The drop: the pieces in a grid of cells above the platform.
std::vector<Placed> MakeDrop(const PileCase& c) {
    pile::Rng rng(1);
    std::vector<Placed> out;
    for (int i = 0; i < c.pieces; ++i) {
        Placed p{pile::DrawPiece(rng), {}, 0};
        p.angle = rng.Range(-0.3f, 0.3f);
        const pile::Bounds b = pile::PieceBounds(p.recipe, glm::mat4(1.0f));
        const glm::vec3 centre = 0.5f * (b.lo + b.hi);
        const float x = (float(i % c.columns) - 0.5f * float(c.columns - 1)) * kCell;
        const float y = 0.8f + float(i / c.columns) * kCell;
        p.at = glm::vec3(x, y, 0) - glm::vec3(centre.x, centre.y, 0);
        out.push_back(p);
    }
    return out;
}

// Raw Bullet with the engine's tuning, shapes, platform and per-body rest.
class RawPile {
public:
    explicit RawPile(const PileCase& c) : rest_(tuning_) {
        host::ApplyWorldTuning(world_, tuning_);
        auto platform = std::make_unique<btCompoundShape>(true, 1);
        auto box = std::make_unique<host::PaddedBoxShape>(
            btVector3(c.PlatformHalfWidth(), 0.5f, kPlatformHalfDepth));
        platform->addChildShape(btTransform::getIdentity(), box.get());
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, platform.get());
        info.m_startWorldTransform.setOrigin(btVector3(0, -0.5f, 0));
        platform_ = std::make_unique<btRigidBody>(info);
        platform_->setFriction(tuning_.friction);
        platform_->setRollingFriction(tuning_.staticRollingFriction);
        platform_->setRestitution(tuning_.restitution);
        world_.addRigidBody(platform_.get());
        shapes_.push_back(std::move(box));
        shapes_.push_back(std::move(platform));

        for (const Placed& p : MakeDrop(c)) {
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

// What a merging piece does with its reports: on a contact begin it looks the other piece up
// by name and, if it is of its own kind, records it (with a count of touching collider
// pairs); on every continuing contact it checks whether two neighbours are recorded; on an
// end it finds the neighbour by name and forgets it with its last collider pair.
class NeighbourCount : public host::Component {
public:
    using Registry = std::unordered_map<std::string, NeighbourCount*>;
    const Registry* registry = nullptr;
    pile::PieceKind kind = pile::PieceKind::Box;
    std::vector<std::pair<std::string, int>> neighbours;
    long reports = 0;
    long twoRecorded = 0;

    void OnContactBegin(const host::Collision& c) override {
        ++reports;
        const std::string& name = c.OtherObject().Name();
        const auto other = registry->find(name);
        if (other == registry->end() || other->second->kind != kind) {
            return;
        }
        auto it = Find(name);
        if (it == neighbours.end()) {
            neighbours.emplace_back(name, 1);
        } else {
            ++it->second;
        }
    }
    void OnContactStay(const host::Collision&) override {
        ++reports;
        twoRecorded += neighbours.size() >= 2 ? 1 : 0;
    }
    void OnContactEnd(const host::Collision& c) override {
        ++reports;
        auto it = Find(c.OtherObject().Name());
        if (it != neighbours.end() && --it->second == 0) {
            neighbours.erase(it);
        }
    }

private:
    std::vector<std::pair<std::string, int>>::iterator Find(const std::string& name) {
        return std::find_if(neighbours.begin(), neighbours.end(),
                            [&](const auto& n) { return n.first == name; });
    }
};

class EnginePile {
public:
    explicit EnginePile(const PileCase& c) {
        host::SceneObject& platform = ctx_.Create("Platform");
        platform.SetLocalPosition({0, -0.5f, 0});
        platform.AddComponent<host::BoxCollider>().SetSize(
            {2 * c.PlatformHalfWidth(), 1, 2 * kPlatformHalfDepth});
        int i = 0;
        for (const Placed& p : MakeDrop(c)) {
            const std::string name = "Piece" + std::to_string(i++);
            host::SceneObject& o = pile::SpawnPiece(ctx_, p.recipe, name, p.at, p.angle);
            NeighbourCount& counter = o.AddComponent<NeighbourCount>();
            counter.registry = &registry_;
            counter.kind = p.recipe.kind;
            registry_[name] = &counter;
            counters_.push_back(&counter);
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
    NeighbourCount::Registry registry_;  // declared first: the pieces use it until they go
    host::HeadlessContext ctx_;
    std::vector<NeighbourCount*> counters_;
};

const PileCase& AwakeCase() {
    return kCases[0];
}

template <class Pile>
void StepPile(benchmark::State& state) {
    long reports = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto pile = std::make_unique<Pile>(AwakeCase());
        pile->Step();  // bodies enter the world
        state.ResumeTiming();
        for (int i = 0; i < kPhaseSteps; ++i) {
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
        benchmark::Counter(double(state.iterations()) * kPhaseSteps * 1e-3,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (reports) {
        state.counters["reports_per_step"] = double(reports) / (kPhaseSteps + 1);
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

// Bodies still on (or above) the platform, not counting the platform: the others fell off.
int BodiesOnPlatform(btDiscreteDynamicsWorld& world) {
    int n = 0;
    for (int i = 0; i < world.getNumCollisionObjects(); ++i) {
        const btCollisionObject* o = world.getCollisionObjectArray()[i];
        n += o->getWorldTransform().getOrigin().y() > -1 ? 1 : 0;
    }
    return n - 1;
}

// Whether both piles did exactly the same physics: every body where the other one is, bit for
// bit, after the pile's last timed step. Otherwise a ratio would compare two different piles
// (a pile is chaotic: a rounding difference in one start pose changes how many pieces rest by
// half).
void CheckSamePhysics(const PileCase& c) {
    RawPile raw(c);
    EnginePile engine(c);
    btDiscreteDynamicsWorld& a = raw.World();
    btDiscreteDynamicsWorld& b = engine.World();
    const int last = c.settledFrom + kPhaseSteps;
    int restingAtSettled = 0;
    for (int i = 0; i <= last; ++i) {
        raw.Step();
        engine.Step();
        if (i == c.settledFrom) {
            restingAtSettled = RestingBodies(a);
        }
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
        "%d pieces: same physics: %s (%d of %d bodies differ after %d steps); on the platform "
        "%d, resting at step %d: %d, at step %d: raw %d, engine %d; reports per step %.0f\n",
        c.pieces, same ? "yes" : "NO", differ, n, last + 1, BodiesOnPlatform(a), c.settledFrom,
        restingAtSettled, last, RestingBodies(a), RestingBodies(b),
        double(engine.Reports()) / (last + 1));
}

// This thread's CPU seconds: unlike wall time, they leave out the time the thread waited for a
// core while other work ran on the machine.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// CPU seconds for the timed steps of one pile phase: the pile is built and stepped up to the
// phase outside the timing.
template <class Pile>
double TimeOnce(const PileCase& c, bool settled) {
    auto pile = std::make_unique<Pile>(c);
    pile->Step();  // bodies enter the world
    const int from = settled ? c.settledFrom : 0;
    for (int i = 0; i < from; ++i) {
        pile->Step();
    }
    const double start = ThreadSeconds();
    for (int i = 0; i < kPhaseSteps; ++i) {
        pile->Step();
    }
    return ThreadSeconds() - start;
}

// The ratio from alternating runs, best CPU time of each: other work on the machine comes and
// goes within seconds and would otherwise land on one side only.
void PrintRatio(const PileCase& c, bool settled) {
    double raw = 1e9, engine = 1e9;
    for (int r = 0; r < c.rounds; ++r) {
        raw = std::min(raw, TimeOnce<RawPile>(c, settled));
        engine = std::min(engine, TimeOnce<EnginePile>(c, settled));
    }
    const char* phase = settled ? "settled" : "awake";
    std::printf("%s %d: raw %.3f ms/step, engine %.3f ms/step (CPU time, best of %d)\n", phase,
                c.pieces, raw * 1e3 / kPhaseSteps, engine * 1e3 / kPhaseSteps, c.rounds);
    std::printf("engine/raw ratio %s %d: %.3f\n", phase, c.pieces, engine / raw);
    std::fflush(stdout);
}

const PileCase* FindCase(int pieces) {
    for (const PileCase& c : kCases) {
        if (c.pieces == pieces) {
            return &c;
        }
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    // `--profile raw|engine PIECES awake|settled`: only that side's timed steps, for a profiler.
    if (argc == 5 && std::string(argv[1]) == "--profile") {
        const PileCase* c = FindCase(std::atoi(argv[3]));
        if (!c) {
            std::fprintf(stderr, "bench_physics: no pile of %s pieces\n", argv[3]);
            return 2;
        }
        const bool raw = std::string(argv[2]) == "raw";
        const bool settled = std::string(argv[4]) == "settled";
        // A settled pile stays settled: it is stepped on for 20 phases, so its steps outweigh
        // the ones that brought it to rest.
        auto run = [&](auto& pile) {
            pile.Step();
            const int steps = settled ? c->settledFrom + 20 * kPhaseSteps : kPhaseSteps;
            for (int i = 0; i < steps; ++i) {
                pile.Step();
            }
        };
        if (raw) {
            RawPile pile(*c);
            run(pile);
        } else {
            EnginePile pile(*c);
            run(pile);
        }
        return 0;
    }
    // `--trace PIECES`: resting bodies and step cost of the raw pile every 100 steps.
    if (argc >= 3 && std::string(argv[1]) == "--trace") {
        const PileCase* found = FindCase(std::atoi(argv[2]));
        if (!found) {
            return 2;
        }
        PileCase c = *found;
        if (argc == 4) {
            c.columns = std::atoi(argv[3]);
        }
        RawPile raw(c);
        raw.Step();
        for (int block = 0; block < 20; ++block) {
            const double start = ThreadSeconds();
            for (int i = 0; i < 100; ++i) {
                raw.Step();
            }
            std::printf("steps %4d-%4d: %.3f ms/step, resting %d, on the platform %d\n",
                        block * 100 + 1, block * 100 + 100, (ThreadSeconds() - start) * 10,
                        RestingBodies(raw.World()), BodiesOnPlatform(raw.World()));
            std::fflush(stdout);
        }
        return 0;
    }
    // `--quick`: the ratios only, without Google Benchmark's runs; `--only PIECES`: the ratios
    // of that pile only.
    const bool quick = argc == 2 && std::string(argv[1]) == "--quick";
    const PileCase* only =
        argc == 3 && std::string(argv[1]) == "--only" ? FindCase(std::atoi(argv[2])) : nullptr;
    if (argc == 3 && std::string(argv[1]) == "--only" && !only) {
        std::fprintf(stderr, "bench_physics: no pile of %s pieces\n", argv[2]);
        return 2;
    }
    if (!quick && !only) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    for (const PileCase& c : kCases) {
        if (only && only != &c) {
            continue;
        }
        CheckSamePhysics(c);
        PrintRatio(c, false);
        PrintRatio(c, true);
    }
    return 0;
}
