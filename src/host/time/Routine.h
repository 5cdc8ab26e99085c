#pragma once

#include <cstdint>
#include <utility>

#include "host/compat/Coroutine.h"

namespace host {

class Scheduler;

// Handle of a started routine; stopping one that has finished does nothing.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

// A resumable routine: a C++20 coroutine that awaits WaitSeconds, NextFrame, EndOfFrame or
// NextPhysicsStep. It does nothing until a component starts it; the scheduler then owns it.
class Routine {
public:
    struct promise_type {
        Scheduler* scheduler = nullptr;
        uint64_t id = 0;
        float physicsStep = 0;  // length of the step that resumed a NextPhysicsStep wait

        Routine get_return_object() {
            return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            _handle = std::exchange(other._handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    Handle Release() { return std::exchange(_handle, {}); }

private:
    explicit Routine(Handle handle) : _handle(handle) {}
    void Reset() {
        if (_handle) {
            _handle.destroy();
        }
        _handle = {};
    }
    Handle _handle;
};

enum class WaitKind { None, Seconds, NextFrame, EndOfFrame, PhysicsStep };

namespace detail {
void SuspendRoutine(Routine::Handle handle, WaitKind kind, double seconds);
}

// Resumes in the first frame whose game time has reached the wait's end (never the same frame).
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        detail::SuspendRoutine(h, WaitKind::Seconds, seconds);
    }
    void await_resume() const noexcept {}
};

// Resumes in the next frame's routine step.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        detail::SuspendRoutine(h, WaitKind::NextFrame, 0);
    }
    void await_resume() const noexcept {}
};

// Resumes at the end of the current frame, after rendering.
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        detail::SuspendRoutine(h, WaitKind::EndOfFrame, 0);
    }
    void await_resume() const noexcept {}
};

// Resumes right after the next physics step and its contact reports; yields the step length.
struct NextPhysicsStep {
    Routine::Handle handle{};
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        handle = h;
        detail::SuspendRoutine(h, WaitKind::PhysicsStep, 0);
    }
    float await_resume() const noexcept { return handle.promise().physicsStep; }
};

}  // namespace host
