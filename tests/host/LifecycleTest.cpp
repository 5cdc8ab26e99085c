/*
 * Pins down the order of lifecycle calls by comparing the recorders' shared event log with exact
 * lists. Creating and enabling happen inside the call that brings an object into the scene, while
 * start, update and late update run as separate passes of Step. Further tests create objects or
 * components in the middle of a frame, unload the scene, and reload one from a data file on disk.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Recorder.h"

namespace host::test {
namespace {

using Lifecycle = SceneTest;

// Objects built outside the scene, as scene data is, then brought to life together.
TEST_F(Lifecycle, SceneLoadCreatesAllThenStartsInDataOrderBeforeAnyUpdate) {
    auto a = std::make_unique<SceneObject>("A");
    Rec(*a, "A");
    Rec(a->AddChild(std::make_unique<SceneObject>("A1")), "A1");
    auto b = std::make_unique<SceneObject>("B");
    Rec(*b, "B");
    Rec(*b, "B2");
    EXPECT_TRUE(log->empty()) << "objects outside a scene are never called";

    std::vector<std::unique_ptr<SceneObject>> roots;
    roots.push_back(std::move(a));
    roots.push_back(std::move(b));
    // Ownership passes to the scene here, and the create and enable calls happen before AdoptAll
    // returns.
    scene().AdoptAll(std::move(roots));

    // The order is depth first: an object's components, then its children, then the next root.
    EXPECT_EQ(*log, (EventLog{"A.Create", "A.Enable", "A1.Create", "A1.Enable", "B.Create",
                              "B.Enable", "B2.Create", "B2.Enable"}));

    log->clear();
    ctx.Step();
    // Each pass covers the whole scene before the next begins, so B2 has started before A updates.
    EXPECT_EQ(*log, (EventLog{"A.Start", "A1.Start", "B.Start", "B2.Start", "A.Update", "A1.Update",
                              "B.Update", "B2.Update", "A.LateUpdate", "A1.LateUpdate",
                              "B.LateUpdate", "B2.LateUpdate"}));

    log->clear();
    ctx.Step();
    EXPECT_EQ(Matching(".Start").size(), 0u) << "OnStart runs once";
    // The leading dot keeps LateUpdate events out of the count, leaving one update for each of the
    // four recorders.
    EXPECT_EQ(Matching(".Update").size(), 4u);
}

TEST_F(Lifecycle, ObjectsCreatedDuringPlayAreCreatedInsideTheCallAndStartNextFrame) {
    Make("Anchor");
    ctx.Step();
    SceneObject templ("T");
    Rec(templ, "T");

    const std::vector<std::pair<std::string, std::function<void()>>> ways = {
        {"CreateObject", [&] { Make("T"); }},
        {"Instantiate", [&] { scene().Instantiate(templ, {}, glm::quat(1, 0, 0, 0)); }},
    };
    for (const auto& [way, create] : ways) {
        SCOPED_TRACE(way);
        log->clear();
        create();
        EXPECT_EQ(*log, (EventLog{"T.Create", "T.Enable"}));
        ctx.Step();
        // The filter drops the events of "Anchor", which is already running and updates in this
        // frame too.
        EXPECT_EQ(Matching("T."),
                  (EventLog{"T.Create", "T.Enable", "T.Start", "T.Update", "T.LateUpdate"}));
        // Removed before the next way is tried, so that Find and the log meet a single "T".
        scene().Destroy(*scene().Find("T"));
        ctx.Step();
    }
}

TEST_F(Lifecycle, ObjectCreatedByOnStartStartsInTheSamePass) {
    Recorder& a = Make("A");
    // B joins while the start pass is under way and is still picked up by it, so it also updates
    // in this frame.
    a.onStart = [&](Recorder&) { Make("B"); };
    ctx.Step();
    EXPECT_EQ(*log, (EventLog{"A.Create", "A.Enable", "A.Start", "B.Create", "B.Enable", "B.Start",
                              "A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"}));
}

TEST_F(Lifecycle, ComponentAddedDuringUpdateWaitsForNextFrameToStartAndUpdate) {
    Recorder& a = Make("A");
    a.onUpdate = [&](Recorder& self) {
        // True just for the first update; with two recorders present nothing more is added.
        if (self.Object().GetComponents<Recorder>().size() == 1) {
            Rec(self.Object(), "late");
        }
    };
    ctx.Step();
    // Even the late update of the current frame passes the new component by, since it has not
    // started.
    EXPECT_EQ(Matching("late."), (EventLog{"late.Create", "late.Enable"}));
    log->clear();
    ctx.Step();
    EXPECT_EQ(*log, (EventLog{"late.Start", "A.Update", "late.Update", "A.LateUpdate",
                              "late.LateUpdate"}));
}

TEST_F(Lifecycle, SceneUnloadDisablesAndDestroysEveryComponentOnce) {
    Make("X");
    Make("Y", scene().Find("X"));
    ctx.Step();
    log->clear();
    scene().DestroyAll();
    // Each component is disabled and destroyed before the next one is touched.
    EXPECT_EQ(*log, (EventLog{"X.Disable", "X.Destroy", "Y.Disable", "Y.Destroy"}));
    EXPECT_EQ(scene().RootCount(), 0u);
    EXPECT_TRUE(scene().LiveComponents().empty());
}

}  // namespace
}  // namespace host::test

namespace host::test {
namespace {

// A reload builds every object anew from the data; what the old objects did is gone.
TEST(SceneReload, LoadSceneReplacesEveryObjectAtTheEndOfTheFrame) {
    // The process id keeps test runs at the same time out of each other's directory.
    const auto dir =
        std::filesystem::temp_directory_path() / ("heapfall-reload-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        // The stream is a temporary that closes at the end of the statement, so the data is on
        // disk before LoadData reads it.
        std::ofstream(dir / "scene.json")
            << R"({"objects": [{"name": "Cam", "components": [{"type": "Camera"}]}]})";
    }
    HeadlessContext ctx;
    ctx.LoadData(dir);
    ctx.Step(1);
    SceneObject* first = ctx.Scene().Find("Cam");
    ASSERT_NE(first, nullptr);
    // Tests false once its object is gone, whereas the raw pointer would dangle after the reload.
    Ref<SceneObject> old(first);
    // Not in the data, so its absence later shows that the scene was rebuilt and not merely reset.
    ctx.Scene().CreateObject("Extra");
    ctx.Scene().LoadScene(0);
    EXPECT_TRUE(old) << "the old scene lives until the end of the frame";
    ctx.Step(1);
    EXPECT_FALSE(old);
    EXPECT_EQ(ctx.Scene().Find("Extra"), nullptr);
    ASSERT_NE(ctx.Scene().Find("Cam"), nullptr);
    EXPECT_NE(ctx.Scene().MainCamera(), nullptr);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace host::test
