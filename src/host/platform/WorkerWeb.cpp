// Jobs without threads: the browser. They run between frames, one a frame, or when their
// result is first wanted.
#include "host/platform/DeferredJobs.h"
#include "host/platform/Worker.h"

namespace host {

namespace {
DeferredJobs& Queue() {
    static DeferredJobs queue;
    return queue;
}
}  // namespace

struct Worker::Task {
    std::shared_ptr<DeferredJobs::Job> job;
};

bool Worker::RunPending() {
    return Queue().RunOne();
}

std::shared_ptr<Worker::Task> Worker::Start(std::function<void()> run) {
    auto task = std::make_shared<Task>();
    task->job = Queue().Add(std::move(run));
    return task;
}

bool Worker::Done(const Task& task) {
    return task.job->done;
}

void Worker::Wait(Task& task) {
    DeferredJobs::RunNow(*task.job);
}

void Worker::Abandon(Task& task) {
    DeferredJobs::Drop(*task.job);
}

}  // namespace host
