/*
 * Steps a headless scene frame by frame and reads the recorders' log to check when destroyed
 * things end and that they end once. The fixture builds a small parent and child tree, takes it
 * past its first frame and empties the log, so a test sees just what its own steps cause.
 * Scene.Destroy only marks the target; the end comes later, with Disable before Destroy, after
 * which the Refs compare equal to null. Plain references to a recorder dangle from then on, so
 * tests that look at an object after its end do it through a Ref or the log.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Recorder.h"

namespace host::test {
namespace {

// Never returns by itself, so a count that stops growing shows that the scheduler dropped the
// routine. It writes through the raw pointer on every resume, so the int must outlive the routine.
Routine CountFrames(int* frames) {
    for (;;) {
        co_await NextFrame{};
        ++*frames;
    }
}

// A parent "A" with a child "A1", each with a recorder, after their first frame.
class Destroying : public SceneTest {
protected:
    // Members initialise in declaration order, so a must stay declared before a1 and the two Refs,
    // which are built from it.
    Destroying()
        : a(Make("A")), a1(Make("A1", &a.Object())), aObject(a.Object()), a1Object(a1.Object()) {
        ctx.Step();
        log->clear();
    }

    // Counts exact event names and then their order, so a second Disable or Destroy fails as
    // surely as a missing one.
    void ExpectEndedOnce(const std::string& name) {
        EXPECT_EQ(Count(name + ".Disable"), 1) << name;
        EXPECT_EQ(Count(name + ".Destroy"), 1) << name;
        EXPECT_LT(Pos(name + ".Disable"), Pos(name + ".Destroy")) << name;
    }

    Recorder& a;
    Recorder& a1;
    Ref<SceneObject> aObject;
    Ref<SceneObject> a1Object;
};

TEST_F(Destroying, ObjectStaysUsableUntilEndOfFrameThenEveryHandleIsNull) {
    Ref<Recorder> aRef(a), a1Ref(a1);
    int routineFrames = 0;
    a.StartRoutine(CountFrames(&routineFrames));
    // Falls inside the two seconds stepped at the end, so a delayed call that outlived its
    // component would show in the log there.
    a.Invoke("Pong", 1.0f);  // due long after the destruction
    a.onPing = [&](Recorder& self) { self.Note(self.IsAlive() ? "PingAlive" : "PingDead"); };
    // LateUpdate runs after B's update has called Destroy, so "Alive" in the log proves that
    // handles and objects still work in that same frame.
    a.onLateUpdate = [&](Recorder& self) {
        self.Note(aObject && a1Ref && self.IsAlive() && self.Object().IsAlive() ? "Alive" : "Gone");
    };
    // B updates after A, so the destruction comes mid-frame, after A's update.
    Recorder& b = Make("B");
    ctx.Step();
    // B goes on updating in later frames, when aObject is null; without the flag it would be
    // dereferenced again.
    bool destroyed = false;
    b.onUpdate = [&](Recorder&) {
        if (!destroyed) {
            destroyed = true;
            a.Invoke("Ping", 0.0f);  // due in this very frame
            scene().Destroy(*aObject);
        }
    };
    log->clear();
    const int framesBefore = routineFrames;
    ctx.Step();

    EXPECT_EQ(Matching("A."), (EventLog{"A.Update", "A.Ping", "A.PingAlive", "A.LateUpdate",
                                        "A.Alive", "A.Disable", "A.Destroy"}));
    EXPECT_EQ(routineFrames, framesBefore + 1) << "routines still run in the frame of Destroy";
    EXPECT_TRUE(aObject == nullptr);
    EXPECT_TRUE(a1Object == nullptr);
    EXPECT_TRUE(aRef == nullptr);
    EXPECT_TRUE(a1Ref == nullptr);
    ExpectEndedOnce("A");
    ExpectEndedOnce("A1");
    EXPECT_EQ(scene().Find("A"), nullptr);

    log->clear();
    ctx.StepSeconds(2.0f);
    EXPECT_TRUE(Matching("A.").empty());
    EXPECT_TRUE(Matching("A1.").empty());
    EXPECT_EQ(routineFrames, framesBefore + 1);
    EXPECT_EQ(scene().Scheduler().RoutineCount(), 0u);
    // Two seconds at 60 frames a second: B ran all 120 frames, so A's silence isn't due to a
    // stalled scene.
    EXPECT_EQ(Count("B.Update"), 120);
}

struct Pair {
    SceneObject& parent;
    SceneObject& child;
    Recorder& parentRec;
    Recorder& childRec;
};

// Every way of ending the same things twice within one frame ends each exactly once.
TEST_F(Destroying, OverlappingDestroysInOneFrameEndEachComponentOnce) {
    const std::vector<std::pair<std::string, std::function<void(Scene&, const Pair&)>>> cases = {
        {"parent then child",
         [](Scene& s, const Pair& p) {
             s.Destroy(p.parent);
             s.Destroy(p.child);
         }},
        {"child then parent",
         [](Scene& s, const Pair& p) {
             s.Destroy(p.child);
             s.Destroy(p.parent);
         }},
        {"parent twice",
         [](Scene& s, const Pair& p) {
             s.Destroy(p.parent);
             s.Destroy(p.parent);
         }},
        {"parent and the child's component",
         [](Scene& s, const Pair& p) {
             s.Destroy(p.parent);
             s.Destroy(p.childRec);
         }},
        {"the child's component and the parent",
         [](Scene& s, const Pair& p) {
             s.Destroy(p.childRec);
             s.Destroy(p.parent);
         }},
        {"parent and its own component",
         [](Scene& s, const Pair& p) {
             s.Destroy(p.parentRec);
             s.Destroy(p.parent);
         }},
    };
    for (const auto& [name, destroy] : cases) {
        SCOPED_TRACE(name);
        // The names are reused in every case, which works because the previous pair has ended and
        // the log is emptied before each destruction.
        Recorder& p = Make("P");
        Recorder& c = Make("C", &p.Object());
        // Taken before the destruction, since p and c can't be used once the second step has ended
        // their objects.
        Ref<SceneObject> pRef(p.Object()), cRef(c.Object());
        Ref<Recorder> pRec(p), cRec(c);
        ctx.Step();
        log->clear();
        destroy(scene(), Pair{p.Object(), c.Object(), p, c});
        ctx.Step();
        ExpectEndedOnce("P");
        ExpectEndedOnce("C");
        EXPECT_TRUE(pRef == nullptr && cRef == nullptr && pRec == nullptr && cRec == nullptr);
    }
}

TEST_F(Destroying, DestroyFromOnDestroyEndsTheOtherInTheSameFrame) {
    Recorder& b = Make("B");
    Ref<SceneObject> bObject(b.Object());
    // Makes the request while A is already being ended, so the same end-of-frame pass has to pick
    // up B as well.
    a.onDestroy = [&](Recorder&) { scene().Destroy(*bObject); };
    ctx.Step();
    log->clear();
    scene().Destroy(*aObject);
    ctx.Step();
    ExpectEndedOnce("A");
    ExpectEndedOnce("B");
    EXPECT_TRUE(bObject == nullptr);
    EXPECT_LT(Pos("A.Destroy"), Pos("B.Disable"));
}

TEST_F(Destroying, DelayedDestroyEndsTheObjectInTheFirstFrameItIsDue) {
    // At 60 frames a second 0.5 s is 30 frames: after 29 steps about 0.483 s have passed and A
    // still stands, and the 30th step ends it.
    scene().Destroy(*aObject, 0.5f);
    ctx.Step(29);
    EXPECT_TRUE(aObject != nullptr);
    EXPECT_EQ(Count("A.Destroy"), 0);
    ctx.Step();
    EXPECT_TRUE(aObject == nullptr);
    ExpectEndedOnce("A");
    ExpectEndedOnce("A1");
}

TEST_F(Destroying, DestroyingOneComponentLeavesItsObjectAndSiblings) {
    Recorder& sibling = Rec(*aObject, "S");
    Ref<Recorder> aRef(a);
    int frames = 0;
    a.StartRoutine(CountFrames(&frames));
    // Due about six frames on, while A is gone after two, so the ten frames stepped at the end
    // would reveal a call left pending.
    a.Invoke("Ping", 0.1f);
    ctx.Step();
    log->clear();
    scene().Destroy(a);
    ctx.Step();
    EXPECT_TRUE(aRef == nullptr);
    EXPECT_TRUE(aObject != nullptr);
    // Must stop the test on failure, as the next line indexes the first element.
    ASSERT_EQ(aObject->Components().size(), 1u);
    EXPECT_EQ(aObject->Components()[0].get(), &sibling);
    ExpectEndedOnce("A");
    EXPECT_EQ(Count("A1.Destroy"), 0);

    log->clear();
    const int framesAfter = frames;
    ctx.Step(10);
    EXPECT_TRUE(Matching("A.").empty()) << "no update, delayed call or routine after the end";
    EXPECT_EQ(frames, framesAfter);
    EXPECT_EQ(Count("S.Update"), 10);
    EXPECT_EQ(Count("A1.Update"), 10);
}

}  // namespace
}  // namespace host::test
