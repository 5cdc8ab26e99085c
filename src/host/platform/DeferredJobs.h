#pragma once

#include <deque>
#include <functional>
#include <memory>

namespace host {

// Jobs that run later on the thread that asks, for a program without threads (the Worker of
// the browser build, WorkerWeb.cpp): a queue worked through one job per RunOne, oldest first;
// a job run early by RunNow, or dropped by Drop, is skipped when its turn comes.
class DeferredJobs {
public:
    struct Job {
        std::function<void()> run;
        bool done = false;
    };

    std::shared_ptr<Job> Add(std::function<void()> run);
    // Runs the oldest job still waiting; false when none is.
    bool RunOne();
    static void RunNow(Job& job);
    static void Drop(Job& job);

private:
    std::deque<std::weak_ptr<Job>> _waiting;
};

}  // namespace host
