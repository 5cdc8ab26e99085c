/*
 * Steps a scene frame by frame and checks in which frame, and at which point within it, delayed
 * calls and coroutine routines run. Components and routines append to one shared event log or bump
 * counters, and the tests compare these with the expected order or count. Many tests take one step
 * first and then clear the log, so that creation and start events don't mix with what is measured.
 * Routines write through raw pointers to locals of the test, so those locals must outlive the last
 * step that can resume them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Recorder.h"

namespace host::test {
namespace {

// --- Delayed calls ---------------------------------------------------------------------------

using DelayedCalls = SceneTest;

TEST_F(DelayedCalls, FireInTheFirstFrameWhoseGameTimeReachesTheDelay) {
    struct Case {
        float seconds;
        float timeScale;
        int frame;  // at 60 frames a second
    };
    // Delays run on scaled time: 0.5 s at scale 0.5 gains 0.5/60 s a frame and so needs 60 frames,
    // while at scale 2 it needs 15. A zero delay still waits for the next frame.
    const Case cases[] = {
        {0.0f, 1.0f, 1},  {0.1f, 1.0f, 6},  {0.5f, 1.0f, 30},
        {1.0f, 1.0f, 60}, {0.5f, 0.5f, 60}, {0.5f, 2.0f, 15},
    };
    Recorder& x = Make("X");
    ctx.Step();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s at time scale " << c.timeScale);
        log->clear();
        scene().SetTimeScale(c.timeScale);
        x.Invoke("Ping", c.seconds);
        EXPECT_TRUE(x.IsInvoking("Ping"));
        EXPECT_EQ(FramesUntil("X.Ping", 200), c.frame);
        EXPECT_FALSE(x.IsInvoking("Ping"));
        // Five further frames would expose a call that repeats instead of firing once.
        ctx.Step(5);
        EXPECT_EQ(Count("X.Ping"), 1);
    }
}

TEST_F(DelayedCalls, RunAfterTheFrameUpdatesAndBeforeLateUpdate) {
    Recorder& x = Make("X");
    ctx.Step();
    log->clear();
    x.Invoke("Ping", 0.0f);
    ctx.Step();
    EXPECT_EQ(*log, (EventLog{"X.Update", "X.Ping", "X.LateUpdate"}));
}

TEST_F(DelayedCalls, ACallThatRearmsItselfWithNoDelayRunsOncePerFrame) {
    Recorder& x = Make("X");
    // The new call is armed while the old one is being run. If it were picked up in the same pass,
    // this would never return; instead it waits for the next frame, giving five pings in five
    // steps.
    x.onPing = [](Recorder& self) { self.Invoke("Ping", 0.0f); };
    x.Invoke("Ping", 0.0f);
    ctx.Step(5);
    EXPECT_EQ(Count("X.Ping"), 5);
}

TEST_F(DelayedCalls, CancelByNameOrAll) {
    Recorder& x = Make("X");
    Recorder& other = Make("Y");
    ctx.Step();

    x.Invoke("Ping", 0.1f);
    x.Invoke("Ping", 0.2f);
    x.Invoke("Pong", 0.1f);
    other.Invoke("Ping", 0.1f);
    // Two calls of this name are pending, at 0.1 s and 0.2 s, and one cancel drops both.
    x.CancelInvoke("Ping");
    EXPECT_FALSE(x.IsInvoking("Ping"));
    EXPECT_TRUE(x.IsInvoking("Pong"));
    EXPECT_TRUE(other.IsInvoking("Ping")) << "cancelling is per component";
    // Runs past the longest delay of 0.2 s, so a call that survived the cancel would show up in
    // the log.
    ctx.StepSeconds(0.5f);
    EXPECT_EQ(Events(), (EventLog{"X.Create", "X.Enable", "Y.Create", "Y.Enable", "X.Start",
                                  "Y.Start", "X.Pong", "Y.Ping"}));

    log->clear();
    x.Invoke("Ping", 0.1f);
    x.Invoke("Pong", 0.1f);
    x.CancelInvoke();
    EXPECT_FALSE(x.IsInvoking("Ping"));
    EXPECT_FALSE(x.IsInvoking("Pong"));
    ctx.StepSeconds(0.5f);
    EXPECT_TRUE(Events().empty());
}

TEST_F(DelayedCalls, AnUnregisteredNameThrowsAndSchedulesNothing) {
    Recorder& x = Make("X");
    // The name is checked when the call is armed, not when it falls due, so the caller gets the
    // exception and later frames have nothing to run.
    EXPECT_THROW(x.Invoke("NoSuchMethod", 0.1f), std::invalid_argument);
    EXPECT_FALSE(x.IsInvoking("NoSuchMethod"));
    EXPECT_NO_THROW(ctx.Step(10));
}

// --- Routines --------------------------------------------------------------------------------

using Routines = SceneTest;

// Waits before it counts, so the total is the number of resumes and stays 0 on starting. It has no
// end of its own and runs until stopped or its owner is destroyed.
Routine CountFrames(int* frames) {
    for (;;) {
        co_await NextFrame{};
        ++*frames;
    }
}

// Takes the log by value: the parameter is copied into the coroutine's frame and keeps the log
// alive across the waits.
Routine Sequence(std::shared_ptr<EventLog> log) {
    log->push_back("R.begin");
    co_await EndOfFrame{};
    log->push_back("R.endOfFrame");
    co_await NextFrame{};
    log->push_back("R.nextFrame");
    co_await WaitSeconds{0.0f};
    log->push_back("R.wait0");
}

TEST_F(Routines, EachWaitResumesAtItsPointOfTheFrame) {
    Recorder& x = Make("X");
    ctx.Step();
    log->clear();
    bool started = false;
    x.onUpdate = [&](Recorder& self) {
        if (!started) {
            started = true;
            // Started from inside an update, so the first stretch runs right there, before
            // LateUpdate. The zero-second wait begins in the second frame and resumes only in the
            // third; the fourth shows that nothing follows.
            self.StartRoutine(Sequence(log));
        }
    };
    ctx.Step(4);
    EXPECT_EQ(*log, (EventLog{"X.Update", "R.begin", "X.LateUpdate", "R.endOfFrame",  //
                              "X.Update", "R.nextFrame", "X.LateUpdate",              //
                              "X.Update", "R.wait0", "X.LateUpdate",                  //
                              "X.Update", "X.LateUpdate"}));
    EXPECT_EQ(scene().Scheduler().RoutineCount(), 0u) << "a finished routine is freed";
}

// Notes the frame number before and after the wait, so the difference is the number of frames
// waited. A single mark means the wait never ended.
Routine WaitThenMark(const Scene* scene, float seconds, std::vector<uint64_t>* frames) {
    frames->push_back(scene->Time().frameCount);
    co_await WaitSeconds{seconds};
    frames->push_back(scene->Time().frameCount);
}

TEST_F(Routines, WaitSecondsResumesInTheFirstFrameThatReachedItNeverTheSameFrame) {
    struct Case {
        float seconds;
        float timeScale;
        uint64_t frames;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 1},  {1.0f / 60.0f, 1.0f, 1}, {0.1f, 1.0f, 6},
        {0.5f, 1.0f, 30}, {0.5f, 0.5f, 60},        {0.5f, 2.0f, 15},
    };
    Recorder& x = Make("X");
    ctx.Step();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s at time scale " << c.timeScale);
        scene().SetTimeScale(c.timeScale);
        std::vector<uint64_t> marks;
        bool started = false;
        x.onUpdate = [&](Recorder& self) {
            if (!started) {
                started = true;
                self.StartRoutine(WaitThenMark(&scene(), c.seconds, &marks));
            }
        };
        ctx.Step(100);
        // The callback holds references to this pass's locals, so it is dropped before they go out
        // of scope, and before the assertion below can leave the test.
        x.onUpdate = nullptr;
        ASSERT_EQ(marks.size(), 2u);
        EXPECT_EQ(marks[1] - marks[0], c.frames);
    }
}

Routine MarkEachFrame(std::shared_ptr<EventLog> log, int frames) {
    log->push_back("R.begin");
    for (int i = 0; i < frames; ++i) {
        co_await NextFrame{};
        log->push_back("R.next");
    }
}

// Scene load runs between frames; a wait begun there belongs to no frame, so the first frame
// already resumes it.
TEST_F(Routines, RoutineStartedAtSceneLoadResumesInTheFirstFrame) {
    auto root = std::make_unique<SceneObject>("X");
    Recorder& x = Rec(*root, "X");
    // Must be set before the scene adopts the object, since enabling it is what starts the
    // routine.
    x.onEnable = [&](Recorder& self) { self.StartRoutine(MarkEachFrame(log, 2)); };
    std::vector<std::unique_ptr<SceneObject>> roots;
    roots.push_back(std::move(root));
    scene().AdoptAll(std::move(roots));
    ctx.Step(2);
    EXPECT_EQ(*log, (EventLog{"X.Create", "X.Enable", "R.begin",                //
                              "X.Start", "X.Update", "R.next", "X.LateUpdate",  //
                              "X.Update", "R.next", "X.LateUpdate"}));
}

// The wait itself yields the length of the step just taken, which is stored for checking.
Routine OnEveryPhysicsStep(std::shared_ptr<EventLog> log, std::vector<float>* steps) {
    for (;;) {
        const float dt = co_await NextPhysicsStep{};
        steps->push_back(dt);
        log->push_back("R.afterStep");
    }
}

// Does no simulation; it only logs each fixed step so that its order against routines and updates
// can be seen.
class LoggingStepper : public FixedStepper {
public:
    explicit LoggingStepper(std::shared_ptr<EventLog> log) : _log(std::move(log)) {}
    void Step(float) override { _log->push_back("physics.step"); }

private:
    std::shared_ptr<EventLog> _log;
};

TEST_F(Routines, NextPhysicsStepResumesAfterEveryStepWithItsLength) {
    LoggingStepper stepper(log);
    scene().SetFixedStepper(&stepper);
    Recorder& x = Make("X");
    std::vector<float> steps;
    x.StartRoutine(OnEveryPhysicsStep(log, &steps));
    ctx.Step(10);
    EXPECT_EQ(steps.size(), 10u);

    // At double speed each frame holds two fixed steps of unchanged length, and the routine
    // resumes after each one, not once per frame. The total is 10 + 2 + 9 * 2 = 30.
    scene().SetTimeScale(2.0f);
    log->clear();
    ctx.Step();
    EXPECT_EQ(*log, (EventLog{"physics.step", "R.afterStep", "physics.step", "R.afterStep",
                              "X.Update", "X.LateUpdate"}));
    ctx.Step(9);
    EXPECT_EQ(steps.size(), 30u);
    for (float dt : steps) {
        EXPECT_FLOAT_EQ(dt, Time::kFixedStep);
    }
    // The stepper is a local and the scene belongs to the fixture, which outlives it, so it is
    // detached here.
    scene().SetFixedStepper(nullptr);
}

TEST_F(Routines, StopByHandleEndsOnlyThatRoutine) {
    Recorder& x = Make("X");
    int first = 0, second = 0;
    const RoutineHandle h1 = x.StartRoutine(CountFrames(&first));
    const RoutineHandle h2 = x.StartRoutine(CountFrames(&second));
    EXPECT_NE(h1, h2);
    ctx.Step(2);
    // Stopped after two frames, the first count stays at 2 while the other goes on to 5.
    x.StopRoutine(h1);
    EXPECT_FALSE(scene().Scheduler().IsRunning(h1));
    ctx.Step(3);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 5);
}

// Never waits; the co_return alone makes it a coroutine, so it is over by the time StartRoutine
// returns.
Routine Finishes(int* runs) {
    ++*runs;
    co_return;
}

TEST_F(Routines, StoppingAFinishedRoutineDoesNothingToLaterOnes) {
    Recorder& x = Make("X");
    int runs = 0, frames = 0;
    const RoutineHandle done = x.StartRoutine(Finishes(&runs));
    EXPECT_EQ(runs, 1) << "a routine runs at once until its first wait";
    EXPECT_FALSE(scene().Scheduler().IsRunning(done));
    x.StartRoutine(CountFrames(&frames));
    // The stale handle is used after a new routine has started. If handles were reused, this would
    // stop the counter and it would not reach 3.
    x.StopRoutine(done);
    x.StopRoutine(done);
    ctx.Step(3);
    EXPECT_EQ(frames, 3);
}

// Gets a pointer to its handle because the handle exists only once StartRoutine has returned. The
// first wait puts off reading it until the caller has stored it.
Routine StopsItself(Component* owner, const RoutineHandle* self, int* before, int* after) {
    co_await NextFrame{};
    ++*before;
    owner->StopRoutine(*self);
    ++*before;  // the rest of this step still runs; the next wait is the end
    co_await NextFrame{};
    ++*after;
}

TEST_F(Routines, ARoutineCanStopItself) {
    Recorder& x = Make("X");
    RoutineHandle self;
    int before = 0, after = 0;
    self = x.StartRoutine(StopsItself(&x, &self, &before, &after));
    ctx.Step(5);
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 0);
    EXPECT_FALSE(scene().Scheduler().IsRunning(self));
    EXPECT_EQ(scene().Scheduler().RoutineCount(), 0u);
}

TEST_F(Routines, RoutineOfADestroyedComponentNeverResumes) {
    Recorder& x = Make("X");
    int frames = 0;
    std::vector<uint64_t> marks;
    x.StartRoutine(CountFrames(&frames));
    x.StartRoutine(WaitThenMark(&scene(), 0.5f, &marks));
    ctx.Step(2);
    scene().Destroy(x.Object());
    ctx.Step();
    // Sampled one frame after the destroy request, so the test leaves open whether the routine
    // still runs in that frame. The 60 frames that follow last a second, well past the 0.5 s wait.
    const int atDestroy = frames;
    ctx.Step(60);
    EXPECT_EQ(frames, atDestroy);
    EXPECT_EQ(marks.size(), 1u) << "the timed wait is never resumed";
    EXPECT_EQ(scene().Scheduler().RoutineCount(), 0u);
}

// Throws after a wait, so the exception surfaces while a frame is resuming routines, not inside
// StartRoutine.
Routine ThrowsAfterOneFrame(int* frames) {
    co_await NextFrame{};
    ++*frames;
    throw std::runtime_error("routine boom");
}

TEST_F(Routines, AnExceptionEndsOnlyThatRoutine) {
    CapturedLog debug;
    Recorder& x = Make("X");
    int thrower = 0, counter = 0;
    const RoutineHandle h = x.StartRoutine(ThrowsAfterOneFrame(&thrower));
    x.StartRoutine(CountFrames(&counter));
    ctx.Step(4);
    EXPECT_EQ(thrower, 1);
    EXPECT_EQ(counter, 4);
    EXPECT_FALSE(scene().Scheduler().IsRunning(h));
    EXPECT_EQ(Count("X.Update"), 4);
    // The exception is reported once, as the routine is gone after it; the other routine and the
    // component's updates go on for all four frames.
    ASSERT_EQ(debug.lines.size(), 1u);
    EXPECT_NE(debug.lines[0].find("routine boom"), std::string::npos) << debug.lines[0];
}

// Unlike a routine, a component that throws is not dropped: it keeps its LateUpdate in the same
// frame and is updated again in the next, so three frames log three errors.
TEST_F(Routines, AnExceptionFromOnUpdateEndsOnlyThatCall) {
    CapturedLog debug;
    Recorder& thrower = Make("T");
    Make("After");
    thrower.onUpdate = [](Recorder&) { throw std::runtime_error("update boom"); };
    ctx.Step(3);
    EXPECT_EQ(Count("T.Update"), 3) << "called again every frame";
    EXPECT_EQ(Count("T.LateUpdate"), 3);
    EXPECT_EQ(Count("After.Update"), 3);
    ASSERT_EQ(debug.lines.size(), 3u);
    for (const auto& line : debug.lines) {
        EXPECT_NE(line.find("update boom"), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace host::test
