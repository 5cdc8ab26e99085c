/*
 * Checks what Instantiate makes of a template tree: which references move into the copy, which
 * stay, where the copy is placed and which lifecycle calls it gets. The fixture builds the
 * template outside the scene, wires a Linker to objects inside and outside it, steps once and
 * clears the log, so each test sees just the events it causes. The tests then compare copy,
 * template and log.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>

#include "Recorder.h"

namespace host::test {
namespace {

// Holds references of every kind a copy must either follow into itself or leave alone.
class Linker : public Component {
public:
    static void Describe(TypeBuilder<Linker>& t) {
        t.Field("self", &Linker::self);
        t.Field("target", &Linker::target);
        t.Field("peer", &Linker::peer);
        t.Field("outside", &Linker::outside);
        t.Field("outsidePeer", &Linker::outsidePeer);
        t.Field("many", &Linker::many);
    }

    Ref<SceneObject> self;
    Ref<SceneObject> target;
    Ref<Recorder> peer;
    Ref<SceneObject> outside;
    Ref<Recorder> outsidePeer;
    std::vector<Ref<SceneObject>> many;
    // Not registered in Describe, yet the copy is expected to carry its value, so copying cannot
    // rest on the described fields alone.
    int settings = 0;
};

// A template "T" with a child "Arm" (recorder "arm") and a grandchild "Hand"; the root has a
// recorder "T" and a Linker pointing into the template and at "Outside" in the scene.
class Instantiating : public SceneTest {
protected:
    Instantiating() : templ("T") {
        TypeRegistry::Global().Register<Linker>("TestLinker");
        // Made in the scene, unlike the template, so references to it have no counterpart in a
        // copy.
        outsideRec = &Make("Outside");
        SceneObject& arm = templ.AddChild(std::make_unique<SceneObject>("Arm"));
        SceneObject& hand = arm.AddChild(std::make_unique<SceneObject>("Hand"));
        arm.SetTag("Limb");
        Rec(templ, "T");
        armRec = &Rec(arm, "arm");
        linker = &templ.AddComponent<Linker>();
        linker->self = &templ;
        linker->target = &hand;
        linker->peer = armRec;
        linker->outside = &outsideRec->Object();
        linker->outsidePeer = outsideRec;
        // Inside and outside targets are mixed to show that elements are handled one by one and
        // keep their order: 0 and 2 move into the copy, 1 stays.
        linker->many = {&arm, &outsideRec->Object(), &hand};
        linker->settings = 7;
        // Lets "Outside" get through its first frame, so that its create and start events are
        // cleared with the rest.
        ctx.Step();
        log->clear();
    }

    // Held by value and not part of the scene; armRec and linker point into this tree, while
    // outsideRec belongs to a scene object.
    SceneObject templ;
    Recorder* outsideRec = nullptr;
    Recorder* armRec = nullptr;
    Linker* linker = nullptr;
};

TEST_F(Instantiating, ReferencesIntoTheTemplatePointIntoTheCopyOthersStay) {
    // The quaternion takes w first, so this is the identity rotation.
    SceneObject& copy = scene().Instantiate(templ, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(&copy, &templ);
    SceneObject* arm = copy.FindChild("Arm");
    SceneObject* hand = copy.FindChild("Arm/Hand");
    ASSERT_TRUE(arm && hand);
    auto* l = copy.GetComponent<Linker>();
    ASSERT_NE(l, nullptr);

    EXPECT_EQ(l->self.Get(), &copy);
    EXPECT_EQ(l->target.Get(), hand);
    EXPECT_EQ(l->peer.Get(), arm->GetComponent<Recorder>());
    EXPECT_EQ(l->outside.Get(), &outsideRec->Object());
    EXPECT_EQ(l->outsidePeer.Get(), outsideRec);
    ASSERT_EQ(l->many.size(), 3u);
    EXPECT_EQ(l->many[0].Get(), arm);
    EXPECT_EQ(l->many[1].Get(), &outsideRec->Object());
    EXPECT_EQ(l->many[2].Get(), hand);
    EXPECT_EQ(l->settings, 7);
    EXPECT_EQ(arm->Tag(), "Limb");
    EXPECT_EQ(copy.Scene(), &scene());
    EXPECT_EQ(hand->Scene(), &scene());

    // The template keeps its own references.
    EXPECT_EQ(linker->self.Get(), &templ);
    EXPECT_EQ(linker->target.Get(), templ.FindChild("Arm/Hand"));
    EXPECT_EQ(linker->peer.Get(), armRec);
}

TEST_F(Instantiating, EachCopyIsIndependentAndTheTemplateIsNeverCalled) {
    SceneObject& first = scene().Instantiate(templ, {1, 0, 0}, glm::quat(1, 0, 0, 0));
    SceneObject& second = scene().Instantiate(templ, {2, 0, 0}, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(first.GetComponent<Linker>()->target.Get(), first.FindChild("Arm/Hand"));
    EXPECT_EQ(second.GetComponent<Linker>()->target.Get(), second.FindChild("Arm/Hand"));
    // A rename in one copy must not show in the template or the other copy, which would happen if
    // they shared children.
    first.FindChild("Arm")->SetName("Renamed");
    EXPECT_NE(templ.FindChild("Arm"), nullptr);
    EXPECT_NE(second.FindChild("Arm"), nullptr);

    // Two copies over two frames give 2 * 2 = 4 updates of "arm", but one start per copy.
    ctx.Step(2);
    // Two copies and nothing for the template itself.
    EXPECT_EQ(Count("T.Create"), 2);
    EXPECT_EQ(Count("T.Start"), 2);
    EXPECT_EQ(Count("arm.Update"), 4);
    EXPECT_TRUE(templ.IsTemplate());
    EXPECT_EQ(templ.ChildCount(), 1u);
    // The recorder and the Linker; instantiating adds nothing to the template.
    EXPECT_EQ(templ.Components().size(), 2u);

    scene().Destroy(first);
    ctx.Step();
    EXPECT_TRUE(templ.IsAlive()) << "destroying a copy leaves the template";
    EXPECT_TRUE(armRec->IsAlive());
    EXPECT_EQ(linker->target.Get(), templ.FindChild("Arm/Hand"));
    EXPECT_EQ(second.GetComponent<Linker>()->peer.Get(),
              second.FindChild("Arm")->GetComponent<Recorder>());
}

TEST_F(Instantiating, CopyIsPlacedBeforeItComesToLife) {
    SceneObject& holder = scene().CreateObject("Holder");
    holder.SetLocalPosition({10, 0, 0});
    // The parent is both moved and turned so that local and world placement differ: (3, 4, 5)
    // taken as local would end up at (15, 4, -3).
    holder.SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    const glm::vec3 at{3, 4, 5};
    const glm::quat turn = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 0, 1));
    glm::vec3 seenAtCreate{0};
    // Set on the template's recorder before copying, because the copy's recorder must bring the
    // callback along. If it did not run, seenAtCreate would stay zero and the check below would
    // fail.
    templ.GetComponent<Recorder>()->onCreate = [&](Recorder& r) {
        seenAtCreate = r.Object().Position();
    };

    SceneObject& copy = scene().Instantiate(templ, at, turn, &holder);
    EXPECT_EQ(copy.Parent(), &holder);
    EXPECT_NEAR(glm::length(copy.Position() - at), 0.0f, 1e-4f);
    // A quaternion and its negation are the same rotation, hence the absolute value of the dot
    // product.
    EXPECT_NEAR(std::abs(glm::dot(copy.Rotation(), turn)), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::length(seenAtCreate - at), 0.0f, 1e-4f);
    EXPECT_EQ(scene().Find("Holder/T"), &copy);
}

TEST_F(Instantiating, InactiveTemplateGivesAnInactiveCopyThatIsCreatedWhenSwitchedOn) {
    templ.SetActive(false);
    SceneObject& copy = scene().Instantiate(templ, {}, glm::quat(1, 0, 0, 0));
    EXPECT_FALSE(copy.ActiveSelf());
    EXPECT_TRUE(log->empty());
    copy.SetActive(true);
    // Switching on the root also brings the child to life, parent first, with each recorder
    // enabled right after it is created.
    EXPECT_EQ(*log, (EventLog{"T.Create", "T.Enable", "arm.Create", "arm.Enable"}));
    EXPECT_FALSE(templ.ActiveSelf());
}

}  // namespace
}  // namespace host::test
