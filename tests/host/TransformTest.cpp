/*
 * Checks the scene's object tree: how local poses combine into world poses, what a change of
 * parent keeps, and how searches for components and paths walk the tree. The tests start from a
 * chain of three objects whose turns and scales are simple enough to work out by hand, and some
 * add further objects beside it. World values are read back after each change, so a setter is
 * tested together with the conversion between local and world space.
 */
#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "Recorder.h"

namespace host::test {
namespace {

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float eps = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

// Same rotation: q and -q are the same rotation.
void ExpectSameRotation(const glm::quat& actual, const glm::quat& expected) {
    // For unit quaternions the dot product is the cosine of half the angle between the rotations,
    // so 1 means equal. The absolute value lets either sign pass.
    EXPECT_NEAR(std::abs(glm::dot(actual, expected)), 1.0f, 1e-5f);
}

glm::quat AboutZ(float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1));
}

// Parent at (1,2,3), turned 90 degrees about z, scaled 2; a child at local (1,0,0), turned a
// further 90 degrees; a grandchild under it with an uneven scale.
class Transforms : public SceneTest {
protected:
    Transforms()
        : parent(scene().CreateObject("Parent")),
          child(scene().CreateObject("Child", &parent)),
          grandchild(scene().CreateObject("Grandchild", &child)) {
        parent.SetLocalPosition({1, 2, 3});
        parent.SetLocalRotation(AboutZ(90));
        parent.SetLocalScale(glm::vec3(2));
        child.SetLocalPosition({1, 0, 0});
        child.SetLocalRotation(AboutZ(90));
        grandchild.SetLocalPosition({0, 1, 0});
        grandchild.SetLocalRotation(glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 2, 3))));
        // Different on each axis, so an inverse that mixed up the axes would show. None is zero,
        // as a flattened axis could not be undone.
        grandchild.SetLocalScale({1, 3, 0.5f});
    }

    // The order of these three matters: members are initialised as declared, and each later one is
    // created under the one before it.
    SceneObject& parent;
    SceneObject& child;
    SceneObject& grandchild;
};

TEST_F(Transforms, WorldPoseComposesParentRotationAndScale) {
    ExpectNear(child.Position(), {1, 4, 3});  // (1,2,3) + R90 * (2,0,0)
    ExpectSameRotation(child.Rotation(), AboutZ(180));
    // The parent's 2 times the child's own 1.
    ExpectNear(child.LossyScale(), glm::vec3(2));
    // Child turned 180 degrees and scaled 2: its local (0,1,0) is 2 down from it in the world.
    ExpectNear(grandchild.Position(), {1, 2, 3});
    // A direction is turned but neither scaled nor moved: the result has length 1 although the
    // child's world scale is 2.
    ExpectNear(child.TransformDirection({1, 0, 0}), {-1, 0, 0});
    // The fourth component is 1 so that the matrix applies its translation too, as TransformPoint
    // does.
    const glm::vec4 viaMatrix = child.LocalToWorld() * glm::vec4(0.5f, 0.25f, 1, 1);
    ExpectNear(glm::vec3(viaMatrix), child.TransformPoint({0.5f, 0.25f, 1}));
}

TEST_F(Transforms, TransformPointAndInverseRoundTrip) {
    const glm::vec3 points[] = {{0, 0, 0}, {1, 0, 0}, {-3, 2.5f, 7}, {100, -50, 0.25f}};
    for (const SceneObject* o : {&parent, &child, &grandchild}) {
        for (const glm::vec3& p : points) {
            SCOPED_TRACE(o->Name());
            // A looser tolerance than the default, because float error grows with the size of the
            // numbers and the points reach 100.
            ExpectNear(o->InverseTransformPoint(o->TransformPoint(p)), p, 1e-3f);
            ExpectNear(o->TransformPoint(o->InverseTransformPoint(p)), p, 1e-3f);
        }
    }
    ExpectNear(grandchild.TransformPoint({0, 0, 0}), grandchild.Position());
}

TEST_F(Transforms, SettingWorldPositionAndRotationUnderAParent) {
    // The pose is given in world space, so it has to be converted through the turned and scaled
    // parent and child to become local values.
    grandchild.SetPose({5, -1, 2}, AboutZ(30));
    ExpectNear(grandchild.Position(), {5, -1, 2});
    ExpectSameRotation(grandchild.Rotation(), AboutZ(30));
    child.SetPosition({0, 0, 0});
    ExpectNear(child.Position(), {0, 0, 0});
    ExpectNear(parent.Position(), {1, 2, 3});  // a child never moves its parent
}

TEST_F(Transforms, ReparentingKeepsTheWorldPoseUnlessAskedNotTo) {
    SceneObject& other = scene().CreateObject("Other");
    other.SetLocalPosition({-4, 0, 1});
    other.SetLocalRotation(AboutZ(-45));
    // Position, turn and scale all differ from the first parent's, so keeping the world pose means
    // new values for all three. The child's world scale of 2, for instance, needs a local scale of
    // 4 here.
    other.SetLocalScale(glm::vec3(0.5f));

    const glm::vec3 position = child.Position();
    const glm::quat rotation = child.Rotation();
    const glm::vec3 scale = child.LossyScale();
    // Each move starts from where the last one ended, and the final one brings the child back
    // under its first parent. The cast gives the list a single element type, which a bare nullptr
    // would spoil.
    for (SceneObject* to : {&other, static_cast<SceneObject*>(nullptr), &parent}) {
        SCOPED_TRACE(to ? to->Name() : "root");
        child.SetParent(to);
        EXPECT_EQ(child.Parent(), to);
        ExpectNear(child.Position(), position);
        ExpectSameRotation(child.Rotation(), rotation);
        ExpectNear(child.LossyScale(), scale);
        ExpectNear(grandchild.Position(), {1, 2, 3});  // descendants move along
    }

    const glm::vec3 local = child.LocalPosition();
    // With false the local values stay as they are, and the world pose becomes whatever they mean
    // under the new parent.
    child.SetParent(&other, false);
    ExpectNear(child.LocalPosition(), local);
    ExpectNear(child.Position(), other.TransformPoint(local));
}

TEST_F(Transforms, ReparentingUnderItselfOrADescendantIsRefused) {
    // Either move would close a loop in the tree, and a walk up through the parents would never
    // reach a root.
    EXPECT_THROW(parent.SetParent(&parent), std::invalid_argument);
    EXPECT_THROW(parent.SetParent(&grandchild), std::invalid_argument);
    // A refused move must leave the tree as it was.
    EXPECT_EQ(parent.Parent(), nullptr);
    EXPECT_EQ(scene().Find("Parent/Child/Grandchild"), &grandchild);
}

TEST_F(Transforms, ReparentingUnderAnInactiveObjectDisablesItsComponents) {
    Recorder& r = Rec(grandchild, "G");
    SceneObject& off = scene().CreateObject("Off");
    off.SetActive(false);
    ctx.Step();
    grandchild.SetParent(&off);
    // The one frame gives everything up to LateUpdate. Disable follows from SetParent itself, with
    // no further frame run.
    EXPECT_EQ(Matching("G."), (EventLog{"G.Create", "G.Enable", "G.Start", "G.Update",
                                        "G.LateUpdate", "G.Disable"}));
    grandchild.SetParent(&child);
    EXPECT_EQ(Matching("G.").back(), "G.Enable");
    EXPECT_TRUE(r.IsActiveAndEnabled());
}

// Marks a place in the hierarchy for the component searches.
class Marker : public Component {
public:
    explicit Marker(int id = 0) : id(id) {}
    int id;
};

TEST_F(Transforms, ComponentSearchesWalkDownDepthFirstAndUpFromSelf) {
    TypeRegistry::Global().Ensure<Marker>();
    SceneObject& root = scene().CreateObject("Root");
    SceneObject& a = scene().CreateObject("A", &root);
    SceneObject& a1 = scene().CreateObject("A1", &a);
    SceneObject& b = scene().CreateObject("B", &root);
    SceneObject& b1 = scene().CreateObject("B1", &b);
    // The markers are added in an order unlike that of the tree, so the expected 3, 1, 2 can only
    // come from walking the tree.
    a1.AddComponent<Marker>(1);
    b.AddComponent<Marker>(2);
    a.AddComponent<Marker>(3);

    // GetComponent looks at the object alone and ignores the markers further down.
    EXPECT_EQ(root.GetComponent<Marker>(), nullptr);
    EXPECT_EQ(root.GetComponentInChildren<Marker>()->id, 3) << "a before a's children";
    EXPECT_EQ(a1.GetComponentInChildren<Marker>()->id, 1);
    EXPECT_EQ(b1.GetComponentInChildren<Marker>(), nullptr);
    std::vector<int> all;
    for (Marker* m : root.GetComponentsInChildren<Marker>()) {
        all.push_back(m->id);
    }
    EXPECT_EQ(all, (std::vector<int>{3, 1, 2}));

    // B1 has no marker of its own, so the search goes on to B.
    EXPECT_EQ(b1.GetComponentInParent<Marker>()->id, 2);
    EXPECT_EQ(a1.GetComponentInParent<Marker>()->id, 1) << "self first";
    EXPECT_EQ(root.GetComponentInParent<Marker>(), nullptr);
}

TEST_F(Transforms, FindChildFollowsPathsOfNames) {
    SceneObject& extra = scene().CreateObject("Child", &parent);  // a second of that name
    struct Case {
        const char* path;
        SceneObject* found;
    };
    // Empty and "." parts are skipped, so an empty path gives the object itself. Each name is
    // looked for among direct children only, which is why "Grandchild" alone finds nothing. Of two
    // children with one name, the first created is found.
    const Case cases[] = {
        {"Child", &child},
        {"Child/Grandchild", &grandchild},
        {"./Child", &child},
        {"Child//Grandchild", &grandchild},
        {"", &parent},
        {"Grandchild", nullptr},
        {"Child/Missing", nullptr},
        {"Missing/Grandchild", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(parent.FindChild(c.path), c.found);
    }
    // The two really are separate objects; otherwise the cases above would not show which of them
    // is chosen.
    EXPECT_NE(&extra, &child);
    EXPECT_EQ(scene().Find("Parent/Child/Grandchild"), &grandchild);
    EXPECT_EQ(scene().Find("Child"), nullptr) << "scene paths start at a root";
}

}  // namespace
}  // namespace host::test
