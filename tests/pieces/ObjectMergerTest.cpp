// Merging of same-type pieces: contact recording, the merge step, chain reactions, growth.
// Most tests drive the contact handlers directly with collisions naming another piece's real
// body, so each case sets up exactly the contact graph it is about; the physics tests at the
// end show the same through real contact reports.
#include "pieces/ObjectMerger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "host/physics/Collider.h"
#include "host/physics/Collision.h"
#include "host/physics/Rigidbody.h"
#include "host/testing/HeadlessContext.h"
#include "pieces/Object.h"
#include "pieces/PiecesComponents.h"
#include "pieces/Pool.h"
#include "presentation/EffectsController.h"
#include "presentation/EffectsProbe.h"
#include "presentation/SceneResources.h"
#include "rules/EventController.h"
#include "rules/GameController.h"
#include "rules/GameData.h"
#include "rules/RunStats.h"

namespace game {
namespace {

struct Piece {
    host::Ref<host::SceneObject> object;
    ObjectMerger* merger = nullptr;  // valid while `object` is
    host::Rigidbody* body = nullptr;

    bool Exists() const { return bool(object); }
    float Scale() const { return object->LocalScale().x; }
};

class MergerTest : public ::testing::Test {
protected:
    host::HeadlessContext ctx;
    Pool* pool = nullptr;
    EffectsController* effects = nullptr;
    testing::EffectsProbe shown;

    void SetUp() override {
        GameData::ResetForTests();
        EventController::ResetForTests();
        RunStats::Reset();
        // No level end in the middle of a test: the merges' points never reach the target.
        GameData::SetToLevelEndPoints(std::numeric_limits<int32_t>::max());
        RegisterPiecesComponents();
        pool = &ctx.Create("Pool").AddComponent<Pool>();
        ctx.Create("GameController").AddComponent<GameController>();
        effects = &ctx.Create("Effects").AddComponent<EffectsController>();
        shown.Install(ctx, ctx.Create("Resources").AddComponent<SceneResources>());
    }

    void TearDown() override { EventController::ResetForTests(); }

    // A registered piece with a real body, kept far from the others and without colliders:
    // it touches nothing except through the handler calls below. Its merger registers itself
    // before the next frame (Step once after adding pieces).
    Piece Add(const std::string& name, ObjectTypes type = ObjectTypes::Sword,
              bool destroyAfterMerge = false) {
        host::SceneObject& o = ctx.Create(name);
        o.SetLocalPosition({10.0f * static_cast<float>(_added++), 0, 0});
        auto& body = o.AddComponent<host::Rigidbody>();
        body.isKinematic = true;
        return Finish(o, body, type, destroyAfterMerge);
    }

    Piece Finish(host::SceneObject& o, host::Rigidbody& body, ObjectTypes type,
                 bool destroyAfterMerge) {
        auto& object = o.AddComponent<Object>();
        object.objectType = type;
        auto& merger = o.AddComponent<ObjectMerger>();
        merger.destroyAfterMerge = destroyAfterMerge;
        pool->AddObjectController(o.Name(), object);
        return {host::Ref<host::SceneObject>(o), &merger, &body};
    }

    // A bare body under a given name: the other side of a contact with a piece of that name
    // whose own body is gone.
    host::Rigidbody& Ghost(const std::string& name) {
        auto& body = ctx.Create(name).AddComponent<host::Rigidbody>();
        body.isKinematic = true;
        return body;
    }

    static host::Collision With(host::Rigidbody* otherBody) {
        host::Collision c;
        c.otherBody = otherBody;
        return c;
    }

    static void Begin(const Piece& self, const Piece& other) {
        self.merger->OnContactBegin(With(other.body));
    }
    static void End(const Piece& self, const Piece& other) {
        self.merger->OnContactEnd(With(other.body));
    }
    static void Stay(const Piece& self, const Piece& other) {
        self.merger->OnContactStay(With(other.body));
    }
    // Both sides record each other, as a contact report does.
    static void Touch(const Piece& a, const Piece& b) {
        Begin(a, b);
        Begin(b, a);
    }

    static std::vector<std::string> Recorded(const Piece& p) {
        std::vector<std::string> names;
        for (const auto& [name, merger] : p.merger->contactsObjectMergeControllers) {
            names.push_back(name);
        }
        // The two maps hold the same names in the same order, each with a count of at least 1.
        EXPECT_EQ(p.merger->contactsCount.size(), names.size());
        for (size_t i = 0; i < p.merger->contactsCount.size() && i < names.size(); ++i) {
            EXPECT_EQ(p.merger->contactsCount[i].first, names[i]);
            EXPECT_GE(p.merger->contactsCount[i].second, 1);
        }
        return names;
    }

    // The piece counts GameController received, read back from its floating messages
    // ("+<points>\n" with "Combo x<m>" when the multiplier m is 2 or more).
    std::vector<int> Received() const {
        const std::string prefix = "+";
        const std::string combo = "Combo x";
        std::vector<int> counts;
        for (const std::string& call : shown.Messages()) {
            if (call.rfind(prefix, 0) != 0) {
                continue;  // the empty message the effects show at the start
            }
            const int points = std::stoi(call.substr(prefix.size()));
            const size_t at = call.find(combo);
            const int multiplier =
                at == std::string::npos ? 1 : std::stoi(call.substr(at + combo.size()));
            counts.push_back(points / (100 * multiplier));
        }
        EXPECT_EQ(RunStats::merges, static_cast<int32_t>(counts.size()));
        // The run's report tells the merges apart by their size.
        std::map<int32_t, int32_t> bySize;
        for (const int count : counts) {
            ++bySize[count];
        }
        EXPECT_EQ(RunStats::mergesBySize, bySize);
        return counts;
    }

    // Past the 0.05 s after which taken pieces are removed.
    void PastRemoval() { ctx.Step(4); }

private:
    int _added = 0;
};

// Growth adds 0.01 per step in single precision.
constexpr float kScaleTolerance = 1e-5f;

using Counts = std::vector<int>;
using Names = std::vector<std::string>;

TEST_F(MergerTest, TwoSameTypePiecesTouchingNeverMerge) {
    Piece a = Add("Sword0"), b = Add("Sword1");
    ctx.Step();
    Touch(a, b);
    for (int step = 0; step < 300; ++step) {
        Stay(a, b);
        Stay(b, a);
        ctx.Step();
    }
    EXPECT_EQ(Received(), Counts{});
    ASSERT_TRUE(a.Exists() && b.Exists());
    EXPECT_FALSE(a.merger->merged || b.merger->merged);
    EXPECT_EQ(Recorded(a), Names{"Sword1"});
    EXPECT_EQ(Recorded(b), Names{"Sword0"});
}

TEST_F(MergerTest, PieceLandingOnATouchingPairTakesBothOnceAndGrowsOverTenPhysicsSteps) {
    Piece a = Add("Sword0"), b = Add("Sword1"), x = Add("Sword2");
    ctx.Step();
    Touch(a, b);
    Begin(x, a);
    EXPECT_EQ(Received(), Counts{}) << "one recorded neighbour is not enough";
    Begin(x, b);
    // B touches both A and X but is taken once: 3, not 4.
    EXPECT_EQ(Received(), Counts{3});
    EXPECT_TRUE(x.merger->merged);
    EXPECT_FALSE(a.merger->merged || b.merger->merged);
    EXPECT_NEAR(x.Scale(), 1.01f, kScaleTolerance) << "the first increase comes at once";

    // A merged piece does not merge again on continuing contacts, although its two taken
    // neighbours still exist for a moment.
    Stay(x, a);
    EXPECT_EQ(Received(), Counts{3});

    ctx.Step(2);
    EXPECT_TRUE(a.Exists() && b.Exists()) << "taken pieces stay for 0.05 s";
    EXPECT_NEAR(x.Scale(), 1.03f, kScaleTolerance) << "one increase per physics step";
    PastRemoval();
    EXPECT_FALSE(a.Exists());
    EXPECT_FALSE(b.Exists());
    ctx.Step(30);
    ASSERT_TRUE(x.Exists());
    const glm::vec3 scale = x.object->LocalScale();
    EXPECT_NEAR(scale.x, 1.1f, kScaleTolerance);
    EXPECT_NEAR(scale.y, 1.1f, kScaleTolerance);
    EXPECT_NEAR(scale.z, 1.1f, kScaleTolerance);
}

TEST_F(MergerTest, OnlyAMergedPieceWearsItsMarkAndTheRulesStayAsTheyAre) {
    Piece a = Add("Sword0"), b = Add("Sword1"), x = Add("Sword2");
    std::vector<host::SceneObject*> marks;
    for (const Piece* p : {&a, &b, &x}) {
        marks.push_back(&ctx.Create("Mark", p->object.Get()));
        p->merger->mergedMark = marks.back();
    }
    ctx.Step();
    for (const host::SceneObject* mark : marks) {
        EXPECT_FALSE(mark->ActiveSelf()) << "hidden before the first frame";
    }
    Touch(a, b);
    Begin(x, a);
    Begin(x, b);
    EXPECT_EQ(Received(), Counts{3});
    EXPECT_TRUE(marks[2]->ActiveSelf());
    EXPECT_FALSE(marks[0]->ActiveSelf() || marks[1]->ActiveSelf()) << "taken, not merged";
    // A merged piece is still left out by newcomers, mark or not.
    Piece y = Add("Sword3"), z = Add("Sword4");
    ctx.Step();
    Touch(y, z);
    Begin(y, x);
    EXPECT_EQ(Recorded(y), Names{"Sword4"});
}

TEST_F(MergerTest, DestroyAfterMergeMakesTheMergingPieceVanishAtOnce) {
    Piece a = Add("Sword0"), b = Add("Sword1"), x = Add("Sword2", ObjectTypes::Sword, true);
    ctx.Step();
    Touch(a, b);
    Begin(x, a);
    Begin(x, b);
    EXPECT_EQ(Received(), Counts{3});
    EXPECT_NEAR(x.Scale(), 1.0f, kScaleTolerance) << "no growth";
    ctx.Step();
    EXPECT_FALSE(x.Exists()) << "gone at the end of the merge's frame";
    EXPECT_TRUE(a.Exists() && b.Exists());
    PastRemoval();
    EXPECT_FALSE(a.Exists() || b.Exists());
}

TEST_F(MergerTest, TakenPieceThatRecordsASecondNeighbourMergesForOneAndIsStillRemoved) {
    Piece a = Add("Sword0"), b = Add("Sword1"), x = Add("Sword2");
    ctx.Step();
    Touch(a, b);
    // Report order: X records A, A records X (and merges, taking B and X), X records B.
    Begin(x, a);
    Begin(a, x);
    EXPECT_EQ(Received(), Counts{3});
    EXPECT_TRUE(a.merger->merged);
    Begin(x, b);
    // X's own chain finds A merged and B already taken.
    EXPECT_EQ(Received(), (Counts{3, 1}));
    EXPECT_TRUE(x.merger->merged);
    EXPECT_NEAR(x.Scale(), 1.01f, kScaleTolerance);
    PastRemoval();
    EXPECT_FALSE(x.Exists()) << "its removal is still due 0.05 s after it was taken";
    EXPECT_FALSE(b.Exists());
    EXPECT_TRUE(a.Exists());
}

TEST_F(MergerTest, PieceBetweenTwoTouchingPairsTakesAllFive) {
    Piece a = Add("Pan0", ObjectTypes::Pan), b = Add("Pan1", ObjectTypes::Pan);
    Piece d = Add("Pan2", ObjectTypes::Pan), e = Add("Pan3", ObjectTypes::Pan);
    Piece x = Add("Pan4", ObjectTypes::Pan);
    ctx.Step();
    Touch(a, b);
    Touch(d, e);
    Begin(x, b);
    Begin(x, d);
    EXPECT_EQ(Received(), Counts{5});
    PastRemoval();
    EXPECT_FALSE(a.Exists() || b.Exists() || d.Exists() || e.Exists());
    EXPECT_TRUE(x.Exists());
}

// Names of ignored contacts: the piece records nothing and keeps nothing when they end.
TEST_F(MergerTest, ContactsWithAnythingButAnExistingUnmergedPieceOfTheSameTypeAreIgnored) {
    Piece self = Add("Sword0");
    Piece otherType = Add("Pan0", ObjectTypes::Pan);
    Piece merged = Add("Sword1");
    Piece gone = Add("Sword2");
    Piece noObject = Add("Sword3");
    host::Rigidbody& scenery = Ghost("Crate");  // a body that is not a piece
    ctx.Step();
    merged.merger->merged = true;
    // Registered merger, but the registry has no Object under the name.
    Pool::instance->Reset();
    Pool::instance->AddObjectMergerController("Sword3", *noObject.merger);
    for (const Piece* p : {&self, &otherType, &merged, &gone}) {
        Pool::instance->AddObjectMergerController(p->object->Name(), *p->merger);
        Pool::instance->AddObjectController(p->object->Name(), *p->object->GetComponent<Object>());
    }
    ctx.Scene().Destroy(*gone.object);
    ctx.Step();
    host::Rigidbody& goneBody = Ghost("Sword2");

    struct Case {
        const char* what;
        host::Rigidbody* body;
    };
    const Case cases[] = {
        {"collider without a body", nullptr},
        {"body of no piece", &scenery},
        {"piece of another type", otherType.body},
        {"merged piece", merged.body},
        {"destroyed piece", &goneBody},
        {"piece without an Object entry", noObject.body},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        self.merger->OnContactBegin(With(c.body));
        self.merger->OnContactStay(With(c.body));
        EXPECT_EQ(Recorded(self), Names{});
        self.merger->OnContactEnd(With(c.body));
        EXPECT_EQ(Recorded(self), Names{});
    }

    // Without a registry nothing can be identified.
    Piece other = Add("Sword4");
    ctx.Step();
    ctx.Scene().Destroy(pool->Object());
    ctx.Step();
    ASSERT_FALSE(Pool::instance);
    Begin(self, other);
    EXPECT_EQ(Recorded(self), Names{});
    EXPECT_EQ(Received(), Counts{});
}

class MergerCollidersTest : public MergerTest, public ::testing::WithParamInterface<int> {};

// A touches B with two colliders; after `ends` of them part, C lands on A.
TEST_P(MergerCollidersTest, NeighbourStaysRecordedUntilAllItsContactsEnded) {
    const int ends = GetParam();
    Piece a = Add("Sword0"), b = Add("Sword1"), c = Add("Sword2");
    ctx.Step();
    Begin(a, b);
    Begin(a, b);
    ASSERT_EQ(a.merger->contactsCount.size(), 1u);
    EXPECT_EQ(a.merger->contactsCount[0].second, 2);
    for (int i = 0; i < ends; ++i) {
        End(a, b);
    }
    Begin(a, c);
    if (ends < 2) {
        EXPECT_EQ(Recorded(a), (Names{"Sword1", "Sword2"}));
        EXPECT_EQ(Received(), Counts{3});
    } else {
        EXPECT_EQ(Recorded(a), Names{"Sword2"});
        EXPECT_EQ(Received(), Counts{});
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, MergerCollidersTest, ::testing::Values(0, 1, 2));

class MergerBetweenTest : public MergerTest, public ::testing::WithParamInterface<ObjectTypes> {};

// X and A touch; X also touches Y, which touches B. Only a Y of their type links B in.
TEST_P(MergerBetweenTest, OnlyASameTypePieceLinksTheChain) {
    const ObjectTypes middle = GetParam();
    Piece a = Add("A"), x = Add("X"), y = Add("Y", middle), b = Add("B");
    ctx.Step();
    Touch(y, b);
    Touch(x, a);
    Touch(x, y);
    for (int step = 0; step < 10; ++step) {
        if (x.Exists() && y.Exists()) {
            Stay(x, y);
            Stay(y, x);
        }
        ctx.Step();
    }
    if (middle == ObjectTypes::Sword) {
        // X records A and Y, merges, and its chain reaches B through Y.
        EXPECT_EQ(Received(), Counts{4});
        EXPECT_FALSE(a.Exists() || y.Exists() || b.Exists());
        EXPECT_TRUE(x.Exists());
    } else {
        EXPECT_EQ(Received(), Counts{});
        EXPECT_TRUE(a.Exists() && x.Exists() && y.Exists() && b.Exists());
        EXPECT_EQ(Recorded(x), Names{"A"});
        EXPECT_EQ(Recorded(b), Names{});
    }
}

INSTANTIATE_TEST_SUITE_P(Middle, MergerBetweenTest,
                         ::testing::Values(ObjectTypes::Sword, ObjectTypes::Pan));

TEST_F(MergerTest, MergedPieceIsNotRecordedByNewcomersButMergesAgainOnItsOwnNewContacts) {
    Piece a = Add("Sword0"), b = Add("Sword1"), x = Add("Sword2");
    Piece n = Add("Sword3"), m = Add("Sword4");
    ctx.Step();
    Touch(a, b);
    Begin(x, a);
    Begin(x, b);
    ASSERT_EQ(Received(), Counts{3});
    PastRemoval();

    // N lands on X and M: X does not count for N, so N has one neighbour and stays.
    Begin(n, x);
    Touch(n, m);
    Stay(n, m);
    EXPECT_EQ(Recorded(n), Names{"Sword4"});
    EXPECT_EQ(Received(), Counts{3});

    // X itself still records N and M, and merges with them.
    Begin(x, n);
    EXPECT_EQ(Received(), Counts{3}) << "A and B are gone: one existing neighbour";
    Begin(x, m);
    EXPECT_EQ(Received(), (Counts{3, 3}));
    PastRemoval();
    EXPECT_FALSE(n.Exists() || m.Exists());
    ASSERT_TRUE(x.Exists());
    ctx.Step(30);
    EXPECT_NEAR(x.Scale(), 1.2f, kScaleTolerance) << "grown twice";
}

// Entries keep their slots; a new entry takes the most recently freed slot. Recording only
// destroyed neighbours leaves room for several entries without a merge.
TEST_F(MergerTest, NewNeighbourTakesTheSlotOfTheMostRecentlyRemovedOne) {
    Piece a = Add("Sword0");
    std::vector<Piece> dead;
    for (const char* name : {"Sword1", "Sword2", "Sword3"}) {
        dead.push_back(Add(name));
    }
    Piece e = Add("Sword4"), f = Add("Sword5");
    ctx.Step();
    for (const Piece& p : dead) {
        Begin(a, p);
        ctx.Scene().Destroy(*p.object);
        ctx.Step();
    }
    ASSERT_EQ(Recorded(a), (Names{"Sword1", "Sword2", "Sword3"}));
    // Their contacts end through bodies that carry the same names.
    a.merger->OnContactEnd(With(&Ghost("Sword2")));
    a.merger->OnContactEnd(With(&Ghost("Sword1")));
    EXPECT_EQ(Recorded(a), Names{"Sword3"});
    Begin(a, e);  // takes Sword1's slot, the most recently freed
    Begin(a, f);  // then Sword2's
    EXPECT_EQ(Recorded(a), (Names{"Sword4", "Sword5", "Sword3"}));
    EXPECT_EQ(Received(), Counts{3});
}

// Real bodies: A and B rest side by side on a platform, X is dropped onto both.
class MergerPhysicsTest : public MergerTest, public ::testing::WithParamInterface<ObjectTypes> {
protected:
    Piece Box(const std::string& name, ObjectTypes type, glm::vec3 at) {
        host::SceneObject& o = ctx.Create(name);
        o.SetLocalPosition(at);
        auto& body = o.AddComponent<host::Rigidbody>();
        body.freezePositionZ = body.freezeRotationX = body.freezeRotationY = true;
        o.AddComponent<host::BoxCollider>();
        return Finish(o, body, type, false);
    }
};

TEST_P(MergerPhysicsTest, ThirdBoxDroppedOnATouchingPairMergesOnlyWhenOfTheirType) {
    const ObjectTypes dropped = GetParam();
    host::SceneObject& platform = ctx.Create("Platform");
    platform.SetLocalPosition({0, -0.5f, 0});
    platform.AddComponent<host::BoxCollider>().SetSize({10, 1, 4});
    Piece a = Box("Sword0", ObjectTypes::Sword, {-0.5f, 0.5f, 0});
    Piece b = Box("Sword1", ObjectTypes::Sword, {0.5f, 0.5f, 0});
    ctx.Step(60);
    ASSERT_EQ(Recorded(a), Names{"Sword1"}) << "the pair touches";
    EXPECT_EQ(Received(), Counts{});

    Piece x = Box("Dropped", dropped, {0, 2.0f, 0});
    ctx.Step(120);
    const std::vector<Piece> boxes{a, b, x};
    const auto left =
        std::count_if(boxes.begin(), boxes.end(), [](const Piece& p) { return p.Exists(); });
    if (dropped == ObjectTypes::Sword) {
        const Counts counts = Received();
        ASSERT_FALSE(counts.empty());
        EXPECT_EQ(counts.front(), 3);
        // A taken piece that merges in the same step's later reports adds merges of 1.
        for (size_t i = 1; i < counts.size(); ++i) {
            EXPECT_EQ(counts[i], 1);
        }
        ASSERT_EQ(left, 1);
        for (const Piece& p : boxes) {
            if (p.Exists()) {
                EXPECT_NEAR(p.Scale(), 1.1f, kScaleTolerance);
            }
        }
    } else {
        EXPECT_EQ(Received(), Counts{});
        EXPECT_EQ(left, 3);
        EXPECT_NEAR(x.Scale(), 1.0f, kScaleTolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(Dropped, MergerPhysicsTest,
                         ::testing::Values(ObjectTypes::Sword, ObjectTypes::Pan));

// Real bodies turned 45 degrees and floating, so their bounding boxes reach well past them: A
// and B touch, B moves 0.4 away, then C comes to touch A from the other side. A counts only C.
TEST_F(MergerTest, PieceThatMovedAwayIsNotCountedWhenAThirdArrives) {
    const glm::quat turned = glm::angleAxis(0.7853982f, glm::vec3(0, 0, 1));
    const glm::vec3 normal = turned * glm::vec3(1, 0, 0);
    auto floating = [&](const std::string& name, glm::vec3 at) {
        host::SceneObject& o = ctx.Create(name);
        o.SetPose(at, turned);
        auto& body = o.AddComponent<host::Rigidbody>();
        body.useGravity = false;
        body.freezePositionZ = body.freezeRotationX = body.freezeRotationY = true;
        o.AddComponent<host::BoxCollider>();
        return Finish(o, body, ObjectTypes::Sword, false);
    };
    Piece a = floating("Sword0", {0, 0, 0});
    Piece b = floating("Sword1", normal * 0.999f);  // a hair into A
    ctx.Step(5);
    ASSERT_EQ(Recorded(a), Names{"Sword1"});

    b.object->SetPosition(normal * 1.4f);
    ctx.Step(1);
    EXPECT_EQ(Recorded(a), Names{}) << "the contact ended as B left";

    Piece c = floating("Sword2", -normal * 0.999f);
    ctx.Step(5);
    EXPECT_EQ(Recorded(a), Names{"Sword2"});
    EXPECT_EQ(Received(), Counts{});
    EXPECT_TRUE(a.Exists() && b.Exists() && c.Exists());
}

}  // namespace
}  // namespace game
