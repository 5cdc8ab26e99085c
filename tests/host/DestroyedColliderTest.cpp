// Nothing of a destroyed object survives in the physics world: no body, collider, contact or
// trigger pair, whatever was destroyed, in whatever order, active or not, asleep or awake.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "host/physics/Collider.h"
#include "host/physics/Collision.h"
#include "host/physics/PhysicsWorld.h"
#include "host/physics/Rigidbody.h"
#include "host/testing/HeadlessContext.h"

namespace host {
namespace {

// Counts what its object hears, so a test can see the survivors go on being told.
class Listener : public Component {
public:
    int begins = 0, ends = 0;
    void OnContactBegin(const Collision&) override { ++begins; }
    void OnContactEnd(const Collision&) override { ++ends; }
};

// A level's scenery as the game builds it: an environment root with no collider of its own,
// a static floor and a static wall under it, a trigger band across the floor, and a lidded
// crate (a body with a collider on a child) resting on the floor beside a plain box.
struct Scenery {
    SceneObject* env;
    SceneObject* floor;
    SceneObject* wall;
    SceneObject* band;
    SceneObject* crate;
    SceneObject* lid;
    SceneObject* box;
};

Scenery Build(HeadlessContext& ctx) {
    Scenery s{};
    s.env = &ctx.Create("Env");
    s.floor = &ctx.Create("Floor", s.env);
    s.floor->SetLocalPosition({0, -0.5f, 0});
    s.floor->AddComponent<BoxCollider>().SetSize({10, 1, 4});
    s.floor->AddComponent<Listener>();
    s.wall = &ctx.Create("Wall", s.env);
    s.wall->SetLocalPosition({2.0f, 1.0f, 0});
    s.wall->AddComponent<BoxCollider>().SetSize({0.5f, 2, 4});
    s.band = &ctx.Create("Band", s.env);
    s.band->SetLocalPosition({0, 0.5f, 0});
    auto& band = s.band->AddComponent<BoxCollider>();
    band.SetSize({8, 0.5f, 4});
    band.SetTrigger(true);
    s.band->AddComponent<Listener>();

    auto body = [&](const std::string& name, float x) -> SceneObject& {
        SceneObject& o = ctx.Create(name);
        o.SetLocalPosition({x, 0.5f, 0});
        auto& rb = o.AddComponent<Rigidbody>();
        rb.freezePositionZ = rb.freezeRotationX = rb.freezeRotationY = true;
        o.AddComponent<BoxCollider>();
        o.AddComponent<Listener>();
        return o;
    };
    s.crate = &body("Crate", -1.0f);
    s.lid = &ctx.Create("Lid", s.crate);
    s.lid->SetLocalPosition({0, 0.6f, 0});
    s.lid->AddComponent<BoxCollider>().SetSize({1, 0.2f, 1});
    s.box = &body("Box", 1.2f);
    return s;
}

// Every collider the world refers to is one that still exists in the scene, and so is every
// body's owner. Addresses only: nothing gone is ever read.
void ExpectOnlyLiveReferences(HeadlessContext& ctx, const std::string& what) {
    std::set<const Collider*> colliders;
    std::set<const SceneObject*> objects;
    for (size_t i = 0; i < ctx.Scene().RootCount(); ++i) {
        ctx.Scene().Root(i).Walk([&](SceneObject& o) {
            objects.insert(&o);
            for (Collider* c : o.GetComponents<Collider>()) {
                colliders.insert(c);
            }
        });
    }
    const PhysicsWorld::References refs = ctx.Scene().Physics().ReferencesForChecks();
    for (const Collider* c : refs.colliders) {
        EXPECT_TRUE(colliders.count(c))
            << what << ": the world still holds a collider that is gone";
    }
    for (const SceneObject* o : refs.owners) {
        EXPECT_TRUE(objects.count(o))
            << what << ": the world still holds a body of an object that is gone";
    }
}

struct Case {
    const char* name;
    // Destroys (or deactivates, then destroys) part of the setup; runs at a frame boundary.
    std::function<void(HeadlessContext&, Scenery&)> act;
};

class DestroyedColliders : public ::testing::TestWithParam<Case> {};

TEST_P(DestroyedColliders, LeaveNothingBehindAndTheRestPlaysOn) {
    HeadlessContext ctx;
    Scenery s = Build(ctx);
    ctx.Step(240);  // everything lands and falls asleep
    ASSERT_TRUE(s.box->GetComponent<Rigidbody>()->IsSleeping());
    ASSERT_GT(ctx.Scene().Physics().ContactPairCount(), 0u);

    GetParam().act(ctx, s);
    // The frame of the destruction, and a long while after it with the survivors touching,
    // waking, falling and resting again.
    for (int i = 0; i < 6; ++i) {
        ctx.Step(30);
        ExpectOnlyLiveReferences(ctx, GetParam().name);
    }
    // A second level's scenery in the same world plays as the first did.
    Scenery next = Build(ctx);
    ctx.Step(240);
    ExpectOnlyLiveReferences(ctx, GetParam().name);
    EXPECT_NEAR(next.box->Position().y, 0.5f, 0.06f) << GetParam().name;
    EXPECT_GE(next.box->GetComponent<Listener>()->begins, 1) << GetParam().name;
}

const Case kCases[] = {
    {"environment root", [](HeadlessContext& c, Scenery& s) { c.Scene().Destroy(*s.env); }},
    {"static floor alone", [](HeadlessContext& c, Scenery& s) { c.Scene().Destroy(*s.floor); }},
    {"floor collider component",
     [](HeadlessContext& c, Scenery& s) {
         c.Scene().Destroy(*s.floor->GetComponent<BoxCollider>());
     }},
    {"trigger band", [](HeadlessContext& c, Scenery& s) { c.Scene().Destroy(*s.band); }},
    {"child collider of a sleeping body",
     [](HeadlessContext& c, Scenery& s) { c.Scene().Destroy(*s.lid); }},
    {"sleeping body with a child collider",
     [](HeadlessContext& c, Scenery& s) { c.Scene().Destroy(*s.crate); }},
    {"body and its child, child first",
     [](HeadlessContext& c, Scenery& s) {
         c.Scene().Destroy(*s.lid);
         c.Scene().Destroy(*s.crate);
     }},
    {"floor then its root",
     [](HeadlessContext& c, Scenery& s) {
         c.Scene().Destroy(*s.floor);
         c.Scene().Destroy(*s.env);
     }},
    {"rigid body component alone: its colliders turn static, then go with the object",
     [](HeadlessContext& c, Scenery& s) {
         c.Scene().Destroy(*s.box->GetComponent<Rigidbody>());
         c.Step(30);
         c.Scene().Destroy(*s.box);
     }},
    {"inactive environment",
     [](HeadlessContext& c, Scenery& s) {
         s.env->SetActive(false);
         c.Step(1);
         c.Scene().Destroy(*s.env);
     }},
    {"deactivated in the frame it is destroyed",
     [](HeadlessContext& c, Scenery& s) {
         c.Scene().Destroy(*s.env);
         s.env->SetActive(false);
     }},
    {"everything at once",
     [](HeadlessContext& c, Scenery& s) {
         for (SceneObject* o : {s.box, s.lid, s.floor, s.crate, s.band, s.env, s.wall}) {
             c.Scene().Destroy(*o);
         }
     }},
};

INSTANTIATE_TEST_SUITE_P(EveryWay, DestroyedColliders, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             std::string n;
                             for (const char* p = info.param.name; *p && *p != ':'; ++p) {
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return n;
                         });

}  // namespace
}  // namespace host
