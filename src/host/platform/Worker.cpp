// Jobs on threads of their own: the desktop.
#include <chrono>
#include <future>

#include "host/platform/Worker.h"

namespace host {

struct Worker::Task {
    std::future<void> done;
};

bool Worker::RunPending() {
    return false;
}

std::shared_ptr<Worker::Task> Worker::Start(std::function<void()> run) {
    auto task = std::make_shared<Task>();
    // The explicit policy rules out a deferred run, which Done would never see become ready.
    task->done = std::async(std::launch::async, std::move(run));
    return task;
}

// A zero timeout polls without blocking the frame loop.
bool Worker::Done(const Task& task) {
    return task.done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void Worker::Wait(Task& task) {
    task.done.wait();
}

// A running thread cannot be dropped, so this waits it out.
void Worker::Abandon(Task& task) {
    task.done.wait();
}

}  // namespace host
