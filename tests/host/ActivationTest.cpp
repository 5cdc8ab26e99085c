/*
 * Tests when a component's callbacks run as its object, or the component itself, is switched on
 * and off. Each case attaches recorders that append entries such as "X.Create" to a shared log,
 * moves time on with ctx.Step and compares the log with the exact sequence expected. Create and
 * Enable are logged during the switching call itself, while Start and the updates wait for the
 * next step, so the order of switches, steps and log clears matters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Recorder.h"

namespace host::test {
namespace {

using Activation = SceneTest;

// The loop has no end of its own, so the count stops only when the routine is stopped. The int is
// written through the pointer and must outlive the routine.
Routine CountFrames(int* frames) {
    for (;;) {
        co_await NextFrame{};
        ++*frames;
    }
}

// Each case builds "X" with a recorder somewhere inactive and returns the object to switch on.
TEST_F(Activation, InactiveObjectIsNotCalledAndIsCreatedOnFirstActivation) {
    const std::vector<std::pair<std::string, std::function<SceneObject&()>>> cases = {
        {"inactive itself",
         [this]() -> SceneObject& {
             SceneObject& x = scene().CreateObject("X");
             x.SetActive(false);
             Rec(x, "X");
             return x;
         }},
        {"under an inactive parent",
         [this]() -> SceneObject& {
             SceneObject& parent = scene().CreateObject("Parent");
             parent.SetActive(false);
             Rec(scene().CreateObject("X", &parent), "X");
             return parent;
         }},
        {"adopted inactive with its child",
         [this]() -> SceneObject& {
             auto root = std::make_unique<SceneObject>("Root");
             root->SetActive(false);
             // X itself stays active here; only its root is off, and adopting the tree must not
             // create it.
             Rec(root->AddChild(std::make_unique<SceneObject>("X")), "X");
             return scene().Adopt(std::move(root));
         }},
    };
    for (const auto& [name, build] : cases) {
        SCOPED_TRACE(name);
        // The cases share one log, which still holds the entries of the case before.
        log->clear();
        SceneObject& toggle = build();
        ctx.Step(3);
        EXPECT_TRUE(log->empty());

        toggle.SetActive(true);
        EXPECT_EQ(*log, (EventLog{"X.Create", "X.Enable"}));
        ctx.Step();
        EXPECT_EQ(*log, (EventLog{"X.Create", "X.Enable", "X.Start", "X.Update", "X.LateUpdate"}));
        scene().DestroyAll();
    }
}

TEST_F(Activation, DeactivationDisablesAndStopsRoutinesReactivationEnablesWithoutRestart) {
    Recorder& parent = Make("P");
    Recorder& child = Make("C", &parent.Object());
    int parentFrames = 0, childFrames = 0;
    ctx.Step();
    parent.StartRoutine(CountFrames(&parentFrames));
    child.StartRoutine(CountFrames(&childFrames));
    ctx.Step(2);
    ASSERT_EQ(parentFrames, 2);
    log->clear();

    parent.Object().SetActive(false);
    EXPECT_EQ(*log, (EventLog{"P.Disable", "C.Disable"}));
    EXPECT_FALSE(child.IsActiveAndEnabled());
    ctx.Step(3);
    EXPECT_EQ(log->size(), 2u) << "nothing is called while inactive";

    parent.Object().SetActive(true);
    ctx.Step(3);
    // The three steps log updates as well, which Events() leaves out. No Start appears, since both
    // recorders had theirs before the switch.
    EXPECT_EQ(Events(), (EventLog{"P.Disable", "C.Disable", "P.Enable", "C.Enable"}));
    EXPECT_EQ(Count("C.Update"), 3);
    EXPECT_EQ(parentFrames, 2) << "routines end with deactivation, they do not pause";
    EXPECT_EQ(childFrames, 2);
    EXPECT_EQ(scene().Scheduler().RoutineCount(), 0u);
}

TEST_F(Activation, DisabledComponentIsCreatedButNotStartedUntilEnabled) {
    auto disabled = std::make_unique<Recorder>(log, "D");
    // Disabled before it is attached, so attaching logs its Create but no Enable.
    disabled->SetEnabled(false);
    SceneObject& object = scene().CreateObject("O");
    auto& d = static_cast<Recorder&>(object.AddComponent(std::move(disabled)));
    Rec(object, "S");
    EXPECT_EQ(Events(), (EventLog{"D.Create", "S.Create", "S.Enable"}));
    ctx.Step(2);
    EXPECT_EQ(Matching("D."), (EventLog{"D.Create"}));

    log->clear();
    d.SetEnabled(true);
    EXPECT_EQ(*log, (EventLog{"D.Enable"}));
    ctx.Step();
    EXPECT_EQ(Matching("D."), (EventLog{"D.Enable", "D.Start", "D.Update", "D.LateUpdate"}));

    log->clear();
    d.SetEnabled(false);
    ctx.Step();
    d.SetEnabled(true);
    ctx.Step();
    // The step between the two switches adds no update for D, and enabling it again brings no
    // second Start.
    EXPECT_EQ(Matching("D."), (EventLog{"D.Disable", "D.Enable", "D.Update", "D.LateUpdate"}));
    EXPECT_EQ(Count("S.Update"), 2) << "a sibling is unaffected";
}

TEST_F(Activation, SwitchingOffInsideOnEnableStopsTheRestOfTheObject) {
    SceneObject& object = scene().CreateObject("O");
    object.SetActive(false);
    Recorder& first = Rec(object, "F");
    Rec(object, "G");
    first.onEnable = [](Recorder& self) { self.Object().SetActive(false); };
    object.SetActive(true);
    // Components are created and enabled one after another, not all created first, so G is never
    // created once F has switched the object off.
    EXPECT_EQ(*log, (EventLog{"F.Create", "F.Enable", "F.Disable"}));
    ctx.Step(2);
    EXPECT_EQ(log->size(), 3u);
}

}  // namespace
}  // namespace host::test
