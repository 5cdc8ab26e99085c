#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace host {

// Work handed off the frame loop (the font and picture atlases, sound synthesis). On the
// desktop each job runs on a thread of its own (Worker.cpp). Where the program has no threads
// (the browser, WorkerWeb.cpp) jobs wait in a queue that the frame loop works through, one a
// frame, between frames (RunPending); a job whose result is wanted before its turn runs then.
// The build takes one of the two files. Start jobs through Job<T>::Start.
//
// A long-running service (the analytics queue's writer and sender) fits the same split: on
// the desktop its own thread, without threads a step that the frame loop calls after
// RunPending, doing one bounded piece of work a frame.
class Worker {
public:
    // Gives the queued jobs their turn: runs the oldest one that is still wanted. The frame
    // loop calls it once a frame, after the frame is shown. Nothing to do where jobs have
    // threads. Returns whether a job ran.
    static bool RunPending();

    // A started job, as the platform keeps it.
    struct Task;
    // The platform's side, used by Job<T>: `run` must not throw.
    static std::shared_ptr<Task> Start(std::function<void()> run);
    static bool Done(const Task& task);
    // Until it is done: waits for its thread, or runs it now.
    static void Wait(Task& task);
    // Its handle goes: waits for its thread (nothing outlives what it reads), or drops it
    // unrun.
    static void Abandon(Task& task);
};

// One job's result, later: Ready() polls, Get() waits for it (or, without threads, runs the job
// now) and hands it over, rethrowing what the job threw. Destroying or replacing a started job
// waits for it, or drops it unrun where it has not run yet.
template <class T>
class Job {
public:
    Job() = default;
    template <class Work>
    static Job Start(Work work) {
        static_assert(std::is_same_v<std::invoke_result_t<Work&>, T>, "a job returns its T");
        Job job;
        job._slot = std::make_shared<Slot>();
        auto shared = std::make_shared<Work>(std::move(work));
        job._task = Worker::Start([slot = job._slot, shared] {
            try {
                slot->value.emplace((*shared)());
            } catch (...) {
                slot->error = std::current_exception();
            }
        });
        return job;
    }
    ~Job() { Reset(); }
    Job(Job&& other) noexcept
        : _slot(std::exchange(other._slot, {})), _task(std::exchange(other._task, {})) {}
    Job& operator=(Job&& other) noexcept {
        if (this != &other) {
            Reset();
            _slot = std::exchange(other._slot, {});
            _task = std::exchange(other._task, {});
        }
        return *this;
    }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // Started and not yet taken.
    bool Valid() const { return _task != nullptr; }
    bool Ready() const { return _task != nullptr && Worker::Done(*_task); }
    void Wait() {
        if (_task) {
            Worker::Wait(*_task);
        }
    }
    // Only on a valid job; it is spent after.
    T Get() {
        Worker::Wait(*_task);
        const std::shared_ptr<Slot> slot = std::exchange(_slot, {});
        _task.reset();
        if (slot->error) {
            std::rethrow_exception(slot->error);
        }
        return std::move(*slot->value);
    }

private:
    struct Slot {
        std::optional<T> value;
        std::exception_ptr error;
    };
    void Reset() {
        if (_task) {
            Worker::Abandon(*_task);
        }
        _task.reset();
        _slot.reset();
    }

    std::shared_ptr<Slot> _slot;
    std::shared_ptr<Worker::Task> _task;
};

}  // namespace host
