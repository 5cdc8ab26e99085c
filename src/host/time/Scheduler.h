#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/scene/Ref.h"
#include "host/time/Routine.h"
#include "host/time/Time.h"

namespace host {

class Component;

// Delayed calls and routines of one scene. Everything owned by a component dies with it:
// a destroyed component's delayed calls never run and its routines never resume.
class Scheduler {
public:
    explicit Scheduler(const Time& time) : _time(time) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Delayed calls.
    void Invoke(Component& owner, std::string_view name, std::function<void()> call,
                double seconds);
    void CancelInvoke(const Component& owner, std::string_view name);  // empty name: all
    bool IsInvoking(const Component& owner, std::string_view name) const;
    void RunDueInvokes();

    // Routines.
    RoutineHandle Start(Component& owner, Routine routine);
    void Stop(RoutineHandle handle);
    void StopOwnedBy(const Component& owner);
    bool IsRunning(RoutineHandle handle) const;
    size_t RoutineCount() const { return _routines.size(); }

    // Marks the start of a frame: a wait begun before this, even between frames (scene load),
    // is from an earlier frame.
    void BeginFrame() { ++_frame; }
    void ResumeTimed();                  // seconds and next-frame waits
    void ResumePhysicsStep(float step);  // after each fixed step's reports
    void ResumeEndOfFrame();
    void DropDead();  // frees routines and calls of destroyed owners

    // Called from the awaitables while a routine suspends.
    void Suspend(uint64_t id, WaitKind kind, double seconds);

private:
    struct DelayedCall {
        uint64_t seq;
        double due;
        const Component* owner;
        LifeToken life;
        std::string name;
        std::function<void()> call;
    };
    struct RoutineState {
        Routine::Handle handle;
        const Component* owner;
        LifeToken life;
        WaitKind wait = WaitKind::None;
        double wakeTime = 0;
        uint64_t suspendFrame = 0;
        uint64_t suspendStep = 0;
        bool running = false;
        bool stopped = false;
    };

    void Resume(uint64_t id);
    void Resume(WaitKind kind, const std::function<bool(const RoutineState&)>& due);
    void Free(uint64_t id);

    const Time& _time;
    uint64_t _frame = 0;  // frames begun
    uint64_t _nextSeq = 1;
    uint64_t _nextRoutine = 1;
    std::vector<DelayedCall> _calls;
    std::unordered_map<uint64_t, RoutineState> _routines;
    std::vector<uint64_t> _order;  // routine ids in start order, for a stable resume order
};

}  // namespace host
