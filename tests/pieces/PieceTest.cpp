// What every piece carries: colliders off while riding, the trail and hit effects, removal at
// the end of a level, the camera-relative ride, the playfield bounds; and the centre of mass.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "PieceScene.h"
#include "host/physics/Collision.h"
#include "host/render/WorldText.h"
#include "pieces/CenterOfMass.h"
#include "presentation/LostMarks.h"
#include "rules/GameController.h"

namespace game::test {
namespace {

using T = ObjectTypes;

// Adds a game controller with three lives to the piece scene, so a lost piece can be measured as a
// drop from 3.
class Pieces : public PieceScene {
protected:
    Pieces() {
        controller = &ctx.Create("Game").AddComponent<GameController>();
        controller->SetLifes(3);
    }

    // `y` is the height of the top surface: the box is 1 thick and its centre sits half a unit
    // lower, so Floor(-2) is centred at -2.5 and pieces rest at -2.
    host::SceneObject& Floor(float y = 0.0f) {
        host::SceneObject& floor = ctx.Create("Floor");
        floor.SetLocalPosition({0, y - 0.5f, 0});
        floor.AddComponent<host::BoxCollider>().SetSize({20, 1, 4});
        return floor;
    }

    // A piece as the conveyor leaves it after a throw: off the belt, colliders on, dynamic.
    host::SceneObject& Thrown(T type, glm::vec3 at, bool dynamic = true) {
        // Spawn leaves the piece in its template's state, so the throw is reproduced by hand.
        // SetTrigger(true) is what enables the listed colliders; it does not turn them into
        // triggers. With `dynamic` false the piece still counts as thrown, but its body stays
        // kinematic and gravity cannot move it.
        host::SceneObject& piece = Spawn(type, at);
        piece.GetComponent<Object>()->SetOnKonveier(false);
        piece.GetComponentInChildren<ColliderTriggerSetter>()->SetTrigger(true);
        piece.GetComponent<host::Rigidbody>()->SetKinematic(!dynamic);
        return piece;
    }

    GameController* controller = nullptr;
};

TEST_F(Pieces, RidingPieceTouchesNothingAndNeverCostsALife) {
    SetLevel({{T::Pan, 1}, {T::Sword, 1}}, 2.0f);
    // A loose box right in the belt's path.
    host::SceneObject& box = ctx.Create("Loose");
    box.SetLocalPosition({-1.5f, 3.9f, 0});
    // Without gravity the box moves only if something pushes it, so any drift from its starting
    // point would mean the riding piece had touched it.
    auto& boxBody = box.AddComponent<host::Rigidbody>();
    boxBody.useGravity = false;
    box.AddComponent<host::BoxCollider>().SetSize(glm::vec3(1.0f));

    conveyor->RunTransporter();
    host::SceneObject* piece = Riding();
    EXPECT_TRUE(piece->GetComponent<Object>()->OnKonveier());
    EXPECT_FALSE(piece->FindChild("Model")->GetComponent<host::BoxCollider>()->Enabled());
    EXPECT_FALSE(piece->FindChild("Trail")->GetComponent<host::ParticleEffect>()->IsPlaying());
    ctx.Step(120);  // it passes through the box
    // The box spans x from -2 to -1, so a piece beyond -1 has its centre past the far face.
    // Without this check the box could be unmoved merely because the piece had not reached it.
    ASSERT_GT(piece->Position().x, -1.0f);
    EXPECT_NEAR(glm::length(box.Position() - glm::vec3(-1.5f, 3.9f, 0)), 0.0f, 1e-4f);
    EXPECT_EQ(EffectCount("Hit"), 0);

    // Far outside the field while still on the belt: no life lost, still there.
    conveyor->StopTransporter();
    // Right, left and below are the three sides on which a thrown piece is lost; being on the belt
    // has to exempt the piece from each.
    for (glm::vec3 at : {glm::vec3(100, 3, 0), glm::vec3(-100, 3, 0), glm::vec3(0, -100, 0)}) {
        piece->SetPosition(at);
        ctx.Step(2);
        EXPECT_TRUE(piece->IsAlive());
    }
    EXPECT_EQ(controller->Lifes(), 3);
    EXPECT_EQ(controller->LoseObjectsCount(), 0);
    EXPECT_EQ(RunStats::lost, 0);
}

// The field is the camera's starting view around the origin, bounds inclusive; there is no
// upper bound, and a camera that has risen since does not move it.
struct BoundsCase {
    const char* name;
    float x;       // in units of the field's half width
    float y;       // in units of the field's half height
    float beyond;  // +1: one float step further out than (x, y); 0: exactly there
    float cameraRise;
    bool lost;
};

// GoogleTest finds this overload by argument lookup and prints the case's name when a test fails,
// instead of the raw bytes of the struct.
void PrintTo(const BoundsCase& c, std::ostream* os) {
    *os << c.name;
}

class PieceBounds : public Pieces, public ::testing::WithParamInterface<BoundsCase> {};

TEST_P(PieceBounds, LostOnlyBeyondTheFieldAndThenExactlyOneLifeInTheSameFrame) {
    const BoundsCase c = GetParam();
    // With size 5 and the 1080 x 2340 screen the aspect is about 0.4615, so the half width is
    // about 2.31 and RightEdge puts the piece at x = 2.31, y = 0.
    const float halfHeight = camera->OrthographicSize();
    const float halfWidth = camera->OrthographicSize() * camera->Aspect();
    glm::vec3 at{c.x * halfWidth, c.y * halfHeight, 0};
    // The smallest possible float step separates "on the edge" from "beyond it", which pins the
    // comparison as strict. A case with `beyond` set lies on one axis only, so a nonzero x tells
    // which coordinate to move.
    if (c.beyond > 0) {
        const float inf = std::numeric_limits<float>::infinity();
        if (c.x != 0) {
            at.x = std::nextafter(at.x, c.x > 0 ? inf : -inf);
        } else {
            // Always downwards, since there is no upper bound to step over.
            at.y = std::nextafter(at.y, -inf);
        }
    }
    // A kinematic piece stays exactly where it is put.
    host::SceneObject& piece = Thrown(T::Pan, {0, 0, 0}, false);
    ctx.Step();  // its start reads the field
    // The camera moves only after the piece has started. A rise of 20 shifts the view to y 15 to
    // 25, yet a piece at -4.5 must survive and one just below -5 must still be lost.
    cameraObject->SetPosition(cameraObject->Position() + glm::vec3(0, c.cameraRise, 0));
    // The Ref compares equal to null once the object is destroyed, so it can be tested after the
    // step where the plain reference could not be used.
    const host::Ref<host::SceneObject> ref = &piece;
    piece.SetPosition(at);
    ctx.Step();
    EXPECT_EQ(ref == nullptr, c.lost) << "at " << at.x << ", " << at.y;
    // Further frames would expose a life being charged more than once for the same piece.
    ctx.Step(3);
    const int lost = c.lost ? 1 : 0;
    EXPECT_EQ(controller->Lifes(), 3 - lost);
    // This counter runs downwards: one lost piece reads as -1, while RunStats::lost counts up.
    EXPECT_EQ(controller->LoseObjectsCount(), -lost);
    EXPECT_EQ(RunStats::lost, lost);
}

// Each bounded side has a pair of cases, one exactly on the edge that stays and one a float step
// beyond that is lost. FarAbove sits at y = 250 and stays.
INSTANTIATE_TEST_SUITE_P(
    Edges, PieceBounds,
    ::testing::Values(
        BoundsCase{"RightEdge", 1, 0, 0, 0, false}, BoundsCase{"BeyondRight", 1, 0, 1, 0, true},
        BoundsCase{"LeftEdge", -1, 0, 0, 0, false}, BoundsCase{"BeyondLeft", -1, 0, 1, 0, true},
        BoundsCase{"BottomEdge", 0, -1, 0, 0, false}, BoundsCase{"BelowBottom", 0, -1, 1, 0, true},
        BoundsCase{"FarAbove", 0, 50, 0, 0, false},
        BoundsCase{"BelowBottomAfterCameraRose", 0, -1, 1, 20, true},
        BoundsCase{"BelowRisenViewButInField", 0, -0.9f, 0, 20, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Pieces, PieceAlreadyRemovedThisFrameCostsNoLife) {
    host::SceneObject& piece = Thrown(T::Pan, {0, 0, 0}, false);
    ctx.Step();
    // The piece is both out of bounds and already destroyed when the step runs, so its position
    // alone must not be enough to cost a life.
    piece.SetPosition({0, -50, 0});
    ctx.Scene().Destroy(piece);  // e.g. merged away in the same frame
    ctx.Step();
    EXPECT_EQ(controller->Lifes(), 3);
    EXPECT_EQ(RunStats::lost, 0);
}

TEST_F(Pieces, FallingPieceLostBelowTheFieldCostsOneLife) {
    // This body is dynamic, so it crosses the lower bound at -5 by falling rather than by being
    // placed there.
    host::SceneObject& piece = Thrown(T::Sword, {0, 0, 0});
    const host::Ref<host::SceneObject> ref = &piece;
    ctx.StepSeconds(3.0f);
    EXPECT_EQ(ref, nullptr);
    EXPECT_EQ(controller->Lifes(), 2);
    EXPECT_EQ(controller->LoseObjectsCount(), -1);
}

// A piece that leaves is seen to go: a puff and a "-1" at the view's edge nearest to where it
// went (inside the view however far out it was), the mark rising and then gone.
TEST_F(Pieces, ALostPieceLeavesAPuffAndAMarkAtTheEdgeOfTheViewWhereItWent) {
    // The templates stay owned here and outside the scene, and LostMarks gets plain pointers, so
    // they must live through the whole loop. Looking up "Puff" or "Mark" in the scene therefore
    // finds only the copies.
    auto puff = std::make_unique<host::SceneObject>("Puff");
    auto mark = std::make_unique<host::SceneObject>("Mark");
    mark->AddComponent<host::WorldText>().text = "-1";
    auto& marks = ctx.Create("LostMarks").AddComponent<LostMarks>();
    marks.puff = puff.get();
    marks.mark = mark.get();
    const float h = camera->OrthographicSize(), w = h * camera->Aspect();
    struct Case {
        glm::vec3 from;
        float x, y;  // where the mark goes
    };
    // The first piece leaves on the right at y = 1, so only x is pulled in to the edge. The second
    // is out on both axes and its mark lands in the corner. The third is 30 below and keeps its x
    // of 0.4.
    for (const Case c : {Case{{w + 3, 1, 0}, w - marks.sideInset, 1},
                         Case{{-w - 0.5f, -h - 2, 0}, -w + marks.sideInset, -h + marks.bottomInset},
                         Case{{0.4f, -h - 30, 0}, 0.4f, -h + marks.bottomInset}}) {
        SCOPED_TRACE(c.from.x);
        host::SceneObject& piece = Thrown(T::Pan, {0, 0, 0}, false);
        ctx.Step();
        piece.SetPosition(c.from);
        ctx.Step();
        host::SceneObject* shownPuff = ctx.Scene().Find("Puff");
        host::SceneObject* shownMark = ctx.Scene().Find("Mark");
        ASSERT_TRUE(shownPuff && shownMark);
        EXPECT_NEAR(shownPuff->Position().x, c.x, 1e-4f);
        EXPECT_NEAR(shownPuff->Position().y, c.y, 1e-4f);
        EXPECT_EQ(shownMark->GetComponent<host::WorldText>()->Text(), "-1");
        EXPECT_NEAR(shownMark->Position().x, c.x, 1e-4f);
        ctx.StepSeconds(marks.markSeconds * 0.5f);
        EXPECT_GT(shownMark->Position().y, c.y + 0.1f) << "it rises";
        const host::Ref<host::SceneObject> gone = shownMark;
        // The puff is removed by hand so that the next case's lookup by name cannot find this one.
        // The mark has to expire by itself, which the extra 0.1 second allows for.
        ctx.Scene().Destroy(*shownPuff);
        ctx.StepSeconds(marks.markSeconds * 0.5f + 0.1f);
        EXPECT_EQ(gone, nullptr) << "and goes";
    }
    EXPECT_EQ(controller->Lifes(), 0) << "each cost its life as before";
}

// Only the total impulse of a contact's first report decides; the effect goes where the
// first contact point is.
struct ContactCase {
    const char* name;
    glm::vec3 impulse;
    int points;
    bool hit;
};

void PrintTo(const ContactCase& c, std::ostream* os) {
    *os << c.name;
}

class PieceContact : public Pieces, public ::testing::WithParamInterface<ContactCase> {};

TEST_P(PieceContact, ContactStopsTheTrailAndOnlyAHardOneShowsAHit) {
    const ContactCase c = GetParam();
    host::SceneObject& piece = Thrown(T::Pan, {0, 0, 0});
    auto* trail = piece.FindChild("Trail")->GetComponent<host::ParticleEffect>();
    // The trail must be playing beforehand, or finding it stopped after the contact would prove
    // nothing.
    ASSERT_TRUE(trail->IsPlaying());
    // The contact is built by hand and passed straight to the handler, because physics could not
    // deliver an impulse of exactly 1.3.
    host::Collision collision;
    collision.impulse = c.impulse;
    collision.contacts.resize(static_cast<size_t>(c.points));
    piece.GetComponent<Object>()->OnContactBegin(collision);
    EXPECT_FALSE(trail->IsPlaying());
    EXPECT_EQ(EffectCount("Hit"), c.hit ? 1 : 0);
}

// The threshold of 1.3 is exclusive. HardSideways has both components below it, but their combined
// length is about 1.41, so the length is what counts. HardWithoutPoints shows nothing despite an
// impulse of 5, as there is no contact point to place the effect at.
INSTANTIATE_TEST_SUITE_P(
    Impulses, PieceContact,
    ::testing::Values(ContactCase{"Soft", {0, 1.0f, 0}, 1, false},
                      ContactCase{"AtThreshold", {0, 1.3f, 0}, 1, false},
                      ContactCase{"JustAbove", {0, 1.31f, 0}, 1, true},
                      ContactCase{"HardSideways", {1.0f, 1.0f, 0}, 2, true},  // |(1,1)| > 1.3
                      ContactCase{"HardWithoutPoints", {0, 5.0f, 0}, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Pieces, LandingsThroughPhysicsSoftShowsNoHitHardShowsOne) {
    Floor();
    // The piece's box is 0.8 high, so at 0.41 its underside is only 0.01 above the floor and it
    // lands almost without speed.
    host::SceneObject& soft = Thrown(T::Pan, {-1.5f, 0.41f, 0});
    ctx.Step(60);
    EXPECT_FALSE(soft.FindChild("Trail")->GetComponent<host::ParticleEffect>()->IsPlaying());
    EXPECT_EQ(EffectCount("Hit"), 0);

    // This one drops 3.6 units, and 3 units to the side of the first so that the two never meet.
    // The count of 1 is the total for both landings.
    Thrown(T::Sword, {1.5f, 4.0f, 0});
    ctx.Step(90);
    EXPECT_EQ(EffectCount("Hit"), 1);
}

TEST_F(Pieces, LevelEndRemovesEveryPieceWithOneEffectEachAndEmptiesTheRegistry) {
    SetLevel({{T::Pan, 1}, {T::Sword, 1}}, 60.0f);
    Floor(-2.0f);
    conveyor->RunTransporter();
    // After each throw the next riding piece is added, so the list ends with two thrown pieces and
    // one still on the belt; the level end must clear both kinds.
    std::vector<host::Ref<host::SceneObject>> pieces{Riding()};
    for (int i = 0; i < 2; ++i) {
        ThrowWhenReady();
        pieces.emplace_back(Riding());
    }
    ctx.Step(30);
    // The name is copied because the piece itself will be gone when the registry is asked again.
    const std::string riding = Riding()->Name();
    ASSERT_TRUE(Pool::instance->GetObjectController(riding));

    conveyor->StopTransporter();
    EventController::LevelEnd_Call();
    // The effects are already counted before any step, so they are shown during the call itself;
    // the pieces are checked as gone after the next step.
    EXPECT_EQ(EffectCount("EndLevelObjectDestroy"), 3);
    ctx.Step();
    for (const auto& piece : pieces) {
        EXPECT_EQ(piece, nullptr);
    }
    EXPECT_FALSE(Pool::instance->GetObjectController(riding));
    // Gone pieces hear no further level ends.
    EventController::LevelEnd_Call();
    EXPECT_EQ(EffectCount("EndLevelObjectDestroy"), 3);
}

TEST_F(Pieces, RidingPieceKeepsItsDistanceToTheRisingCameraRestingOnesStay) {
    SetLevel({{T::Pan, 1}, {T::Sword, 1}}, 1.0f);
    Floor(-2.0f);
    conveyor->RunTransporter();
    host::SceneObject* resting = Riding();
    ThrowWhenReady();
    host::SceneObject* riding = Riding();
    ctx.StepSeconds(3.0f);  // the thrown one settles on the floor
    const glm::vec3 restingAt = resting->Position();
    // The height difference is taken once the first piece has settled, and must then hold in every
    // frame while the camera climbs.
    const float shift = riding->Position().y - cameraObject->Position().y;

    for (int frame = 0; frame < 30; ++frame) {
        cameraObject->SetPosition(cameraObject->Position() + glm::vec3(0, 0.1f, 0));
        // The camera's new height has to be announced each frame before the step, as the event is
        // what passes it on to the riding piece.
        EventController::UpKonveier_Call(cameraObject->Position().y);
        ctx.Step();
        EXPECT_NEAR(riding->Position().y - cameraObject->Position().y, shift, 1e-4f);
    }
    // The tolerance is looser here because the resting piece is a simulated body that may still
    // settle slightly.
    EXPECT_NEAR(glm::length(resting->Position() - restingAt), 0.0f, 1e-2f);
    EXPECT_NEAR(cameraObject->Position().y, 3.0f, 1e-4f);
}

TEST_F(Pieces, ColliderTriggerSetterSwitchesEveryListedColliderAndKeepsTriggerModes) {
    host::SceneObject& o = ctx.Create("Colliders");
    auto& box = o.AddComponent<host::BoxCollider>();
    auto& sphere = ctx.Create("S", &o).AddComponent<host::SphereCollider>();
    sphere.SetTrigger(true);
    auto& mesh = ctx.Create("M", &o).AddComponent<host::MeshCollider>();
    mesh.primitive = "cylinder";
    // This collider stays in the setter's list but is destroyed before the first switch, so
    // SetTrigger has to cope with an entry that no longer exists.
    auto& gone = ctx.Create("Gone", &o).AddComponent<host::BoxCollider>();
    auto& setter = o.AddComponent<ColliderTriggerSetter>();
    setter.boxColliders = {&box, &gone};
    setter.sphereColliders = {&sphere};
    setter.meshColliders = {&mesh};
    ctx.Scene().Destroy(gone.Object());
    ctx.Step();

    setter.SetTrigger(false);
    EXPECT_FALSE(box.Enabled());
    EXPECT_FALSE(sphere.Enabled());
    EXPECT_FALSE(mesh.Enabled());
    setter.SetTrigger(true);
    EXPECT_TRUE(box.Enabled() && sphere.Enabled() && mesh.Enabled());
    // Only the enabled state was switched: the sphere is still a trigger and the box still is not.
    EXPECT_TRUE(sphere.IsTrigger());
    EXPECT_FALSE(box.IsTrigger());
}

TEST_F(Pieces, CenterOfMassMovesTheBodysCentreAndReportsItEveryFrame) {
    host::SceneObject& o = ctx.Create("Weighted");
    o.SetLocalPosition({2, 1, 0});
    auto& body = o.AddComponent<host::Rigidbody>();
    body.isKinematic = true;
    o.AddComponent<host::BoxCollider>();
    auto& com = o.AddComponent<CenterOfMass>();
    // The offset is local to the body, while `center` is reported in world space: (2, 1) plus
    // (0.5, -0.25) gives (2.5, 0.75).
    com.CenterOfMass2 = {0.5f, -0.25f, 0};
    ctx.Step();
    EXPECT_NEAR(glm::length(body.CenterOfMass() - glm::vec3(0.5f, -0.25f, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(com.center - glm::vec3(2.5f, 0.75f, 0)), 0.0f, 1e-4f);

    // Moving the object shows that `center` is worked out anew: (-1, 4) plus the same offset gives
    // (-0.5, 3.75).
    o.SetPosition({-1, 4, 0});
    ctx.Step();
    EXPECT_NEAR(glm::length(com.center - glm::vec3(-0.5f, 3.75f, 0)), 0.0f, 1e-4f);
}

}  // namespace
}  // namespace game::test
