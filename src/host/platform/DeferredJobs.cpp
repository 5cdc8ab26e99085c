#include "host/platform/DeferredJobs.h"

#include <utility>

namespace host {

std::shared_ptr<DeferredJobs::Job> DeferredJobs::Add(std::function<void()> run) {
    auto job = std::make_shared<Job>();
    job->run = std::move(run);
    _waiting.push_back(job);
    return job;
}

bool DeferredJobs::RunOne() {
    while (!_waiting.empty()) {
        const std::shared_ptr<Job> job = _waiting.front().lock();
        _waiting.pop_front();  // before it runs: a job may add others
        if (job && !job->done) {
            RunNow(*job);
            return true;
        }
    }
    return false;
}

void DeferredJobs::RunNow(Job& job) {
    if (job.done) {
        return;
    }
    job.done = true;  // first, so a job that waits for itself does not run twice
    std::function<void()> run = std::exchange(job.run, {});
    run();
}

void DeferredJobs::Drop(Job& job) {
    job.done = true;
    job.run = {};
}

}  // namespace host
