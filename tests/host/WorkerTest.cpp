// Work off the frame loop: the Job handle over this build's Worker, and the queue that runs
// jobs between frames where the program has no threads (the browser's Worker).
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/platform/DeferredJobs.h"
#include "host/platform/Worker.h"

namespace host {
namespace {

TEST(Worker, AJobHandsOverItsResultOnceAndRethrowsWhatItThrew) {
    auto job = Job<std::unique_ptr<std::string>>::Start(
        [] { return std::make_unique<std::string>("made"); });  // move-only results too
    ASSERT_TRUE(job.Valid());
    job.Wait();
    EXPECT_TRUE(job.Ready());
    EXPECT_EQ(*job.Get(), "made");
    EXPECT_FALSE(job.Valid());
    EXPECT_FALSE(job.Ready());

    auto failing = Job<int>::Start([]() -> int { throw std::runtime_error("no font"); });
    EXPECT_THROW(
        {
            try {
                failing.Get();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "no font");
                throw;
            }
        },
        std::runtime_error);
}

TEST(Worker, ReplacingOrDroppingAStartedJobLeavesNothingRunningOnWhatItReads) {
    auto reads = std::make_shared<int>(0);
    {
        auto job = Job<int>::Start([reads] { return ++*reads; });
        job = Job<int>::Start([reads] { return ++*reads; });  // the first is waited for or dropped
    }
    // Every job either ran to its end or never started: none holds what it reads any more.
    EXPECT_EQ(reads.use_count(), 1);
    EXPECT_LE(*reads, 2);
    // Nothing queued is left for the frame loop either.
    EXPECT_FALSE(Worker::RunPending());
}

TEST(DeferredJobs, RunsOneJobATurnOldestFirstSkippingThoseRunEarlyOrDropped) {
    DeferredJobs queue;
    std::vector<std::string> ran;
    std::shared_ptr<DeferredJobs::Job> d;
    auto a = queue.Add([&] { ran.push_back("a"); });
    auto b = queue.Add([&] { ran.push_back("b"); });
    auto c = queue.Add([&] {
        ran.push_back("c");
        d = queue.Add([&] { ran.push_back("d, added by c"); });
    });
    auto e = queue.Add([&] { ran.push_back("e"); });

    DeferredJobs::RunNow(*b);  // wanted before its turn
    DeferredJobs::RunNow(*b);  // and only once
    DeferredJobs::Drop(*e);    // no longer wanted
    EXPECT_EQ(ran, (std::vector<std::string>{"b"}));
    EXPECT_TRUE(queue.RunOne());
    EXPECT_EQ(ran, (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(queue.RunOne());
    EXPECT_TRUE(queue.RunOne());
    EXPECT_FALSE(queue.RunOne());
    EXPECT_EQ(ran, (std::vector<std::string>{"b", "a", "c", "d, added by c"}));
    EXPECT_TRUE(a->done && b->done && c->done && e->done);
}

TEST(DeferredJobs, AJobWhoseHandleIsGoneNeverRuns) {
    DeferredJobs queue;
    bool ran = false;
    queue.Add([&] { ran = true; });  // the handle is not kept
    EXPECT_FALSE(queue.RunOne());
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace host
