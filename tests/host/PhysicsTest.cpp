// Contact, trigger and query reports of the physics world, driven through the frame loop.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "host/physics/Collider.h"
#include "host/physics/PhysicsWorld.h"
#include "host/physics/Rigidbody.h"
#include "host/scene/Layers.h"
#include "host/testing/HeadlessContext.h"

namespace host {
namespace {

// Logs every contact and trigger report its object hears, as "Begin Platform/Box" etc.
class ContactLog : public Component {
public:
    // One list shared by the listeners of a test, so entries of different objects stand in the
    // order they arrived. Null is allowed: the counters still run and nothing is written.
    std::vector<std::string>* log = nullptr;
    // Stays arrive on every step of a contact, so they are counted but left out of the log unless
    // a test asks for them.
    bool logStays = false;
    int begins = 0, stays = 0, ends = 0, enters = 0;
    glm::vec3 lastImpulse{0.0f};
    glm::vec3 beginImpulse{0.0f};

    void OnContactBegin(const Collision& c) override {
        ++begins;
        beginImpulse = c.impulse;
        Write("Begin", c);
    }
    void OnContactStay(const Collision& c) override {
        ++stays;
        lastImpulse = c.impulse;
        if (logStays) {
            Write("Stay", c);
        }
    }
    void OnContactEnd(const Collision& c) override {
        ++ends;
        Write("End", c);
    }
    // Uses "<" between the names, the listener's object first, so an entry such as "Enter
    // Sensor<Box" cannot be mistaken for a contact.
    void OnTriggerEnter(Collider& other) override {
        ++enters;
        if (log) {
            log->push_back("Enter " + Object().Name() + "<" + other.Object().Name());
        }
    }

private:
    // The first name is the object that hears the report, the other two are the touching
    // colliders' objects. They differ when a collider sits on a child: "Begin Body:Left-Platform".
    void Write(const char* what, const Collision& c) {
        if (log) {
            log->push_back(std::string(what) + " " + Object().Name() + ":" +
                           c.collider->Object().Name() + "-" + c.other->Object().Name());
        }
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    HeadlessContext ctx;
    std::vector<std::string> log;

    // Has no Rigidbody, so it stays put. Its centre at -0.5 and height of 1 put the top at y = 0,
    // which is why a unit box at rest is expected at 0.5 throughout these tests.
    SceneObject& Platform(float width = 10.0f) {
        SceneObject& p = ctx.Create("Platform");
        p.SetLocalPosition({0, -0.5f, 0});
        p.AddComponent<BoxCollider>().SetSize({width, 1, 4});
        Listen(p);
        return p;
    }

    // The frozen axes keep the box in the xy plane, turning about z only, so that it cannot drift
    // or tip off sideways in depth.
    SceneObject& Box(const std::string& name, glm::vec3 at, glm::vec3 size = glm::vec3(1.0f)) {
        SceneObject& b = ctx.Create(name);
        b.SetLocalPosition(at);
        auto& rb = b.AddComponent<Rigidbody>();
        rb.freezePositionZ = rb.freezeRotationX = rb.freezeRotationY = true;
        b.AddComponent<BoxCollider>().SetSize(size);
        Listen(b);
        return b;
    }

    // The returned component gives access to the counters, which work per object while the log is
    // common to all.
    ContactLog& Listen(SceneObject& o) {
        auto& l = o.AddComponent<ContactLog>();
        l.log = &log;
        return l;
    }

    // Compares whole entries, so the order of the names matters: each side of a contact is counted
    // by its own string.
    int Count(const std::string& entry) const {
        return static_cast<int>(std::count(log.begin(), log.end(), entry));
    }

    // The Bullet body built for an object's rigid body or static colliders.
    btRigidBody* BulletBody(const SceneObject& o) {
        // Searches Bullet's own object list by the tag in the user pointer. Objects without a tag
        // and those for triggers are passed over, as a trigger can name the same owner. Gives null
        // when nothing matches, so callers check before use; they also step once first.
        btDiscreteDynamicsWorld& world = ctx.Scene().Physics().Bullet();
        for (int i = 0; i < world.getNumCollisionObjects(); ++i) {
            btCollisionObject* c = world.getCollisionObjectArray()[i];
            auto* tag = static_cast<const PhysicsBody::Tag*>(c->getUserPointer());
            if (tag && !tag->trigger && tag->body->owner == &o) {
                return btRigidBody::upcast(c);
            }
        }
        return nullptr;
    }

    // A box with a turned cylinder handle on a child, centre of mass off the origin.
    SceneObject& Mug(const std::string& name, glm::vec3 at, float angle) {
        SceneObject& m = ctx.Create(name);
        m.SetPose(at, glm::angleAxis(angle, glm::vec3(0, 0, 1)));
        auto& rb = m.AddComponent<Rigidbody>();
        rb.useGravity = false;
        rb.SetCenterOfMass({0.1f, 0.05f, 0});
        m.AddComponent<BoxCollider>().SetSize({0.7f, 0.5f, 0.6f});
        SceneObject& handle = ctx.Create(name + "/handle", &m);
        handle.SetLocalPosition({0.3f, 0.33f, 0});
        // A quarter turn about z. Together with the offset it gives the child a pose whose numbers
        // would show rounding if it were computed by way of world space.
        handle.SetLocalRotation(glm::angleAxis(1.5707964f, glm::vec3(0, 0, 1)));
        auto& mesh = handle.AddComponent<MeshCollider>();
        mesh.primitive = "cylinder";
        mesh.radius = 0.07f;
        mesh.height = 0.4f;
        return m;
    }
};

// The box starts 0.1 above its resting height, so it has to fall before the contact begins.
TEST_F(PhysicsTest, BeginThenStayEveryStepThenEnd) {
    Platform();
    SceneObject& box = Box("Box", {0, 0.6f, 0});
    auto* boxLog = box.GetComponent<ContactLog>();
    ctx.Step(60);
    // Exactly one Begin on each side, although the box has rested there for many steps since: a
    // lasting contact must not begin again.
    EXPECT_EQ(Count("Begin Box:Box-Platform"), 1);
    EXPECT_EQ(Count("Begin Platform:Platform-Box"), 1);
    EXPECT_EQ(boxLog->ends, 0);
    // Once touching, every step reports the contact again.
    const int staysBefore = boxLog->stays;
    ctx.Step(10);
    // One stay per step, neither skipped nor doubled, even if the box comes to rest meanwhile.
    EXPECT_EQ(boxLog->stays - staysBefore, 10);
    EXPECT_GT(boxLog->beginImpulse.y, 0.5f) << "the landing pushed the box up";
    EXPECT_LT(box.Position().y, 0.52f) << "and it did not bounce";

    box.SetPosition({0, 5, 0});  // lift it off
    // The contact is not dropped by SetPosition itself in this test's terms; the steps let the
    // world find the shapes apart and report it.
    ctx.Step(2);
    EXPECT_EQ(Count("End Box:Box-Platform"), 1);
    EXPECT_EQ(Count("End Platform:Platform-Box"), 1);
}

// Two boxes turned 45 degrees about z, face to face, floating: their bounding boxes reach far
// past the shapes, so only the shapes' own distance can tell whether they still touch.
struct Parting {
    float gap;  // how far the second box is moved away from the first
    bool ends;
    // Moved through the first to its other side: the manifold's points, kept along their old
    // normal, now read as deep as the boxes are thick.
    bool through = false;
};

// Takes the fixture's helpers and adds the parameter, so the same scene runs once for each gap.
class PartingTest : public PhysicsTest, public ::testing::WithParamInterface<Parting> {};

TEST_P(PartingTest, AKeptContactEndsOnceTheShapesAreFartherApartThanTheKeepDistance) {
    const glm::quat turned = glm::angleAxis(0.7853982f, glm::vec3(0, 0, 1));
    const glm::vec3 normal = turned * glm::vec3(1, 0, 0);  // of the first box's face
    SceneObject& first = Box("First", {0, 0, 0});
    SceneObject& second = Box("Second", normal * 0.999f);  // a hair into each other
    for (SceneObject* o : {&first, &second}) {
        o->SetRotation(turned);
        o->GetComponent<Rigidbody>()->useGravity = false;
        // Held where they are put: only the reports are under test, not the push-out.
        o->GetComponent<Rigidbody>()->SetKinematic(GetParam().through);
    }
    ctx.Step(5);
    ASSERT_EQ(Count("Begin First:First-Second"), 1) << "the faces touch";
    ASSERT_EQ(ctx.Scene().Physics().ContactPairCount(), 1u);

    second.SetPosition(first.Position() +
                       normal * (GetParam().through ? -1.0f : 1.0f) * (1.0f + GetParam().gap));
    ctx.Step(1);
    const float apart = ctx.Scene().Physics().ShapeDistance(*first.GetComponent<BoxCollider>(),
                                                            *second.GetComponent<BoxCollider>());
    EXPECT_NEAR(apart, GetParam().gap, 0.01f);
    EXPECT_EQ(Count("End First:First-Second"), GetParam().ends ? 1 : 0);
    EXPECT_EQ(Count("End Second:Second-First"), GetParam().ends ? 1 : 0);
    ctx.Step(30);
    EXPECT_EQ(ctx.Scene().Physics().ContactPairCount(), GetParam().ends ? 0u : 1u)
        << "and it stays as it is";
}

// 0.02 is the kind of gap the solver leaves under a resting piece; 0.4 is a real parting.
INSTANTIATE_TEST_SUITE_P(Gaps, PartingTest,
                         ::testing::Values(Parting{0.4f, true}, Parting{0.02f, false},
                                           Parting{0.1f, true, true}));

// Two boxes face to face drift apart a little every step while they slide and turn together,
// so neither is ever still and their shapes are measured from points carried along with them:
// the contact goes on exactly until the step their faces are farther apart than the keep
// distance (0.04).
TEST_F(PhysicsTest, ADriftingPairEndsTheStepItsShapesPassTheKeepDistance) {
    SceneObject& first = Box("First", {0, 0, 0});
    SceneObject& second = Box("Second", {1, 0, 0});
    for (SceneObject* o : {&first, &second}) {
        o->GetComponent<Rigidbody>()->useGravity = false;
        o->GetComponent<Rigidbody>()->SetKinematic(true);
    }
    auto place = [&](int step, float gap) {
        const glm::quat turn = glm::angleAxis(0.02f * float(step), glm::vec3(0, 0, 1));
        const glm::vec3 at(0.05f * float(step), 0.03f * float(step), 0);
        first.SetPose(at, turn);
        second.SetPose(at + turn * glm::vec3(1 + gap, 0, 0), turn);
    };
    place(0, 0);
    ctx.Step(3);
    ASSERT_EQ(Count("Begin First:First-Second"), 1) << "the faces touch";
    for (int step = 1; step <= 10; ++step) {
        const float gap = 0.014f + 0.004f * float(step);  // 0.018 to 0.054, never at 0.04
        place(step, gap);
        ctx.Step(1);
        EXPECT_NEAR(ctx.Scene().Physics().ShapeDistance(*first.GetComponent<BoxCollider>(),
                                                        *second.GetComponent<BoxCollider>()),
                    gap, 0.001f);
        EXPECT_EQ(Count("End First:First-Second"), gap > 0.04f ? 1 : 0) << "at a gap of " << gap;
    }
    EXPECT_EQ(Count("Begin First:First-Second"), 1);
}

TEST_F(PhysicsTest, TwoCollidersOnABodyGiveTwoReportsAndReachTheBodyOwner) {
    Platform();
    SceneObject& body = Box("Body", {0, 0.6f, 0});
    // Switched off so that only the two feet can touch; otherwise the body's own box would add a
    // third report.
    body.GetComponent<BoxCollider>()->SetEnabled(false);
    for (float x : {-1.0f, 1.0f}) {
        SceneObject& foot = ctx.Create(x < 0 ? "Left" : "Right", &body);
        foot.SetLocalPosition({x, 0, 0});
        foot.AddComponent<BoxCollider>().SetSize({0.8f, 1, 1});
    }
    ctx.Step(60);
    // Reports go to the body's object, naming the child collider.
    EXPECT_EQ(Count("Begin Body:Left-Platform"), 1);
    // Contacts are kept per pair of colliders, not per pair of bodies, so the second foot begins
    // its own although the body already touches the platform.
    EXPECT_EQ(Count("Begin Body:Right-Platform"), 1);
    EXPECT_EQ(body.GetComponent<ContactLog>()->begins, 2);
    // Takes the children along, so the platform must hear one End for each foot.
    ctx.Scene().Destroy(body);
    ctx.Step(1);
    EXPECT_EQ(Count("End Platform:Platform-Left"), 1);
    EXPECT_EQ(Count("End Platform:Platform-Right"), 1);
}

TEST_F(PhysicsTest, DisabledColliderTouchesNothingUntilSwitchedOnAgain) {
    Platform();
    SceneObject& box = Box("Box", {0, 2, 0});
    auto* collider = box.GetComponent<BoxCollider>();
    collider->SetEnabled(false);
    ctx.Step(60);
    // With no collider the body is not simulated at all.
    EXPECT_NEAR(box.Position().y, 2.0f, 1e-4f);
    // Not even a Begin: the box also never came near the platform.
    EXPECT_TRUE(log.empty());
    collider->SetEnabled(true);
    // Fall and landing start only now, from the height at which the box was held.
    ctx.Step(90);
    EXPECT_NEAR(box.Position().y, 0.5f, 0.05f);
    EXPECT_EQ(Count("Begin Box:Box-Platform"), 1);

    // The Ends are checked without a step in between, so they have to be reported from within this
    // call.
    collider->SetEnabled(false);  // ends its contacts at once
    EXPECT_EQ(Count("End Platform:Platform-Box"), 1);
    EXPECT_EQ(Count("End Box:Box-Platform"), 1);
}

// The box falls through a fixed sensor while carrying a trigger of its own, which covers triggers
// on a static object and on a moving body in one run.
TEST_F(PhysicsTest, TriggerReportsEntersButNoContactsNorItsOwnBody) {
    Platform();
    SceneObject& sensor = ctx.Create("Sensor");
    sensor.SetLocalPosition({0, 3, 0});
    auto& volume = sensor.AddComponent<BoxCollider>();
    // Spans y from 2.5 to 3.5, so the box starting at 6 passes right through on its way down.
    volume.SetSize({3, 1, 3});
    volume.SetTrigger(true);
    auto& sensorLog = Listen(sensor);

    SceneObject& box = Box("Box", {0, 6, 0});
    // The box's own trigger never reports the box itself.
    SceneObject& aura = ctx.Create("Aura", &box);
    auto& auraVolume = aura.AddComponent<SphereCollider>();
    // Reaches well past the unit box around it, so it overlaps that box all the time and would
    // report it on the first step if its own body were not left out.
    auraVolume.radius = 1.5f;
    auraVolume.SetTrigger(true);

    ctx.Step(120);
    EXPECT_EQ(Count("Enter Sensor<Box"), 1);
    EXPECT_EQ(sensorLog.begins, 0) << "a pair with a trigger gives no contact report";
    EXPECT_NEAR(box.Position().y, 0.5f, 0.05f) << "the trigger pushed nothing";
    EXPECT_EQ(Count("Enter Box<Box"), 0);
    // The aura sits on a child, yet the report is logged under Box: trigger reports go to the
    // body's object too. At rest the sphere reaches down to y = -1, into the platform.
    EXPECT_GE(Count("Enter Box<Platform"), 1);

    // Switching a trigger on reports what is already inside it.
    volume.SetEnabled(false);
    // Moved while off, to span y from 0 to 1, exactly where the box now rests on the platform's
    // top.
    sensor.SetPosition({0, 0.5f, 0});
    ctx.Step(1);
    // Still the single enter from the fall. The aura went through the sensor as well and is not
    // counted, so two triggers do not report each other.
    EXPECT_EQ(sensorLog.enters, 1);
    volume.SetEnabled(true);
    ctx.Step(1);
    // The earlier one plus two new ones; the box counts again because it entered anew.
    EXPECT_EQ(sensorLog.enters, 3) << "the box and the platform";
}

// No step is run here, so the queries must find colliders that were only just created.
TEST_F(PhysicsTest, OverlapSphereFiltersByLayer) {
    const int pieces = Layers::NameToLayer("object");
    const int scenery = Layers::NameToLayer("scenery");
    SceneObject& a = ctx.Create("A");
    a.SetLayer(pieces);
    a.AddComponent<SphereCollider>();
    SceneObject& b = ctx.Create("B");
    b.SetLayer(scenery);
    b.SetLocalPosition({0.5f, 0, 0});
    b.AddComponent<BoxCollider>();
    SceneObject& far = ctx.Create("Far");
    far.SetLayer(pieces);
    far.SetLocalPosition({10, 0, 0});
    far.AddComponent<SphereCollider>();
    SceneObject& off = ctx.Create("Off");
    off.SetLayer(pieces);
    // Lies at the origin in the searched layer, so it would turn up in the first three queries if
    // disabled colliders were not left out.
    off.AddComponent<SphereCollider>().SetEnabled(false);

    auto& physics = ctx.Scene().Physics();
    auto names = [](const std::vector<Collider*>& hits) {
        std::vector<std::string> n;
        for (Collider* c : hits) {
            n.push_back(c->Object().Name());
        }
        return n;
    };
    // Vectors compare in order, so this also expects the hits in the order the objects were
    // created.
    EXPECT_EQ(names(physics.OverlapSphere({0, 0, 0}, 1.0f)), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(names(physics.OverlapSphere({0, 0, 0}, 1.0f, Layers::Mask(pieces))),
              (std::vector<std::string>{"A"}));
    // A radius of 20 takes in B as well, so only the mask can be what keeps it out.
    EXPECT_EQ(names(physics.OverlapSphere({0, 0, 0}, 20.0f, Layers::Mask(pieces))),
              (std::vector<std::string>{"A", "Far"}));
    EXPECT_TRUE(physics.OverlapSphere({0, 5, 0}, 1.0f).empty());
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsTransformAndTurnsDynamicAtRest) {
    Platform();
    SceneObject& box = Box("Box", {-3, 3, 0});
    auto* rb = box.GetComponent<Rigidbody>();
    rb->SetKinematic(true);
    for (int i = 0; i < 30; ++i) {
        // At 60 steps a second, 0.2 per step makes the 12 units. The last i is 29, which ends the
        // path at -3 + 5.8 = 2.8.
        box.SetPosition({-3.0f + 0.2f * static_cast<float>(i), 3, 0});  // 12 units/s sideways
        ctx.Step(1);
    }
    EXPECT_NEAR(box.Position().x, 2.8f, 1e-4f);
    EXPECT_NEAR(box.Position().y, 3.0f, 1e-4f) << "no gravity on a kinematic body";
    rb->SetKinematic(false);
    ctx.Step(1);
    // Had the body kept the speed of its path, it would leave at 12 units a second and miss the
    // resting place checked below.
    EXPECT_NEAR(rb->Velocity().x, 0.0f, 1e-3f) << "it keeps none of its motion";
    ctx.Step(120);
    // Straight down from where it was let go, and still above the platform, whose edge is at x =
    // 5.
    EXPECT_NEAR(box.Position().x, 2.8f, 1e-3f);
    EXPECT_NEAR(box.Position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, ScaledBodyScalesItsColliders) {
    Platform();
    SceneObject& box = Box("Box", {0, 3, 0});
    // The collider's size stays 1 and the scale doubles it, so half the height, and with it the
    // resting centre, is 1.
    box.SetLocalScale(glm::vec3(2.0f));
    ctx.Step(120);
    EXPECT_NEAR(box.Position().y, 1.0f, 0.05f);
    // Growing while resting lifts it to its new size.
    box.SetLocalScale(glm::vec3(3.0f));
    ctx.Step(60);
    // Scale 3 puts the centre at 1.5. Right after the change the box reaches 0.5 into the
    // platform, and the solver has to push it out.
    EXPECT_NEAR(box.Position().y, 1.5f, 0.06f);
}

TEST_F(PhysicsTest, RemovingABodyEndsItsContactsAndWakesWhatRestedOnIt) {
    Platform();
    // Placed exactly at resting height, one on the other, so that the stack settles quickly and
    // can fall asleep.
    SceneObject& low = Box("Low", {0, 0.5f, 0});
    SceneObject& high = Box("High", {0, 1.5f, 0});
    ctx.Step(240);
    auto* highBody = high.GetComponent<Rigidbody>();
    // The test means nothing unless the upper box sleeps: an awake one would fall by itself.
    ASSERT_TRUE(highBody->IsSleeping());
    ctx.Scene().Destroy(low);
    // Drops the Begins of the stacking. The Ends are not lost by this, as the destroyed body
    // leaves the world only with the next step's frame.
    log.clear();
    ctx.Step(1);
    EXPECT_EQ(Count("End High:High-Low"), 1);
    EXPECT_EQ(Count("End Platform:Platform-Low"), 1);
    EXPECT_EQ(Count("End Low:Low-High"), 0) << "a destroyed side hears nothing more";
    // A body left asleep is not moved by gravity and would hang in the air where its support used
    // to be.
    EXPECT_FALSE(highBody->IsSleeping());
    ctx.Step(120);
    EXPECT_NEAR(high.Position().y, 0.5f, 0.05f) << "it fell onto the platform";
}

TEST_F(PhysicsTest, DestroyedBodyStillReportsUntilTheEndOfTheFrame) {
    Platform();
    SceneObject& box = Box("Box", {0, 0.5f, 0});
    ctx.Step(5);
    // Switched on only now, so the log holds no stays from the five steps before and the one
    // counted below belongs to the frame of the Destroy.
    box.GetComponent<ContactLog>()->logStays = true;
    ctx.Scene().Destroy(box);
    ctx.Step(1);
    EXPECT_EQ(Count("Stay Box:Box-Platform"), 1)
        << "still in the world for the frame of its Destroy";
    EXPECT_EQ(Count("End Platform:Platform-Box"), 1);
    // The pair itself must go too, not just its reports, or the world would keep an entry for a
    // collider that no longer exists.
    EXPECT_EQ(ctx.Scene().Physics().ContactPairCount(), 0u);
}

// The platform is made wider than usual to leave room for the plank to slide.
TEST_F(PhysicsTest, CenterOfMassShiftsTheBody) {
    Platform(40);
    // A plank resting on a narrow support tips toward its heavy end.
    SceneObject& support = ctx.Create("Support");
    support.SetLocalPosition({0, 0.5f, 0});
    support.AddComponent<BoxCollider>().SetSize({0.2f, 1, 1});
    // Its underside is at 1.1 - 0.1 = 1.0, level with the support's top, so it starts at rest and
    // not with a fall.
    SceneObject& plank = Box("Plank", {0, 1.1f, 0}, {4, 0.2f, 1});
    // The support ends at x = 0.1, so weight at 1.5 lies far outside it. With the centre of mass
    // left in the middle the plank would balance.
    plank.GetComponent<Rigidbody>()->SetCenterOfMass({1.5f, 0, 0});
    ctx.Step(180);
    // The plank's own x axis in world space. Its y is the sine of the tilt, so below -0.2 means
    // more than about 11 degrees down.
    const glm::vec3 right = plank.Rotation() * glm::vec3(1, 0, 0);
    EXPECT_LT(right.y, -0.2f) << "the right end went down";
}

TEST_F(PhysicsTest, BodyShapeAndInertiaDoNotDependOnWhereTheBodyWasBuilt) {
    // Built through world space, the child poses picked up rounding from the body's pose, so
    // the same piece had a slightly different shape and inertia wherever it was spawned.
    SceneObject& a = Mug("A", {0, 2, 0}, 0.0f);
    // Position and angle are deliberately uneven numbers, which do not survive a trip through
    // world space without rounding.
    SceneObject& b = Mug("B", {5.3f, 7.1f, 0}, 2.377f);
    ctx.Step(1);
    const btRigidBody* x = BulletBody(a);
    const btRigidBody* y = BulletBody(b);
    ASSERT_TRUE(x && y);
    // The cast is only valid because these bodies use a compound shape, one child per collider:
    // the box and the handle.
    const auto* cx = static_cast<const btCompoundShape*>(x->getCollisionShape());
    const auto* cy = static_cast<const btCompoundShape*>(y->getCollisionShape());
    ASSERT_EQ(cx->getNumChildShapes(), 2);
    ASSERT_EQ(cy->getNumChildShapes(), 2);
    for (int i = 0; i < 2; ++i) {
        // Compared with == and not within a tolerance, since the smallest difference is what this
        // test is about.
        EXPECT_TRUE(cx->getChildTransform(i) == cy->getChildTransform(i)) << "child " << i;
    }
    // The collider on the body object sits exactly at minus the centre of mass, unturned.
    EXPECT_TRUE(cx->getChildTransform(0) ==
                btTransform(btQuaternion::getIdentity(), btVector3(-0.1f, -0.05f, 0)));
    EXPECT_TRUE(x->getInvInertiaDiagLocal() == y->getInvInertiaDiagLocal());
}

TEST_F(PhysicsTest, OnlyBodiesMadeOfRoundCollidersGetRoundRollingFriction) {
    // The expected values are read from the world's tuning, so changing them there does not break
    // the test.
    const PhysicsTuning& tuning = ctx.Scene().Physics().Tuning();
    SceneObject& ball = ctx.Create("Ball");
    ball.AddComponent<Rigidbody>();
    ball.AddComponent<SphereCollider>();
    SceneObject& can = ctx.Create("Can");
    can.SetLocalPosition({3, 0, 0});
    can.AddComponent<Rigidbody>();
    can.AddComponent<MeshCollider>().primitive = "cylinder";
    SceneObject& box = Box("Box", {-3, 0, 0});
    SceneObject& mug = Mug("Mug", {6, 0, 0}, 0.0f);  // a box with a cylinder handle
    // The bodies are looked up only after a step. The pieces stand 3 apart, so none touches
    // another.
    ctx.Step(1);
    struct Case {
        SceneObject* object;
        btScalar rolling;
    };
    // Bullet keeps rolling friction per body, not per child shape, so one flat collider decides
    // for the whole: the mug's round handle does not make it roll like the can.
    for (const Case& c :
         {Case{&ball, tuning.roundRollingFriction}, Case{&can, tuning.roundRollingFriction},
          Case{&box, tuning.rollingFriction}, Case{&mug, tuning.rollingFriction}}) {
        const btRigidBody* body = BulletBody(*c.object);
        ASSERT_TRUE(body) << c.object->Name();
        EXPECT_EQ(body->getRollingFriction(), c.rolling) << c.object->Name();
    }
}

}  // namespace
}  // namespace host
