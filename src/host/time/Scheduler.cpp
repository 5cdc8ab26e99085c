/*
 * Runs delayed calls and coroutine routines against a shared game clock, each entry tied to the
 * life token of the component that owns it. Invoke queues a call and RunDueInvokes takes out those
 * that are due. Start registers a routine and runs it at once up to its first wait; Suspend
 * records what it waits for, and a later resume pass with the matching wait kind picks it up.
 * Passes judge waits by the frame number, clock and step count saved at suspension, so BeginFrame
 * must come before a frame's ResumeTimed. Free is the shared exit for finished, stopped and
 * ownerless routines.
 */
#include "host/time/Scheduler.h"

#include <algorithm>

#include "host/Log.h"
#include "host/scene/Component.h"
#include "host/scene/SceneObject.h"

namespace host {

void Routine::promise_type::unhandled_exception() {
    // Rethrowing is how the current exception is sorted by type. Neither handler lets it out, so
    // the coroutine goes on to its final suspend point and Resume can free it as done.
    try {
        throw;
    } catch (const std::exception& e) {
        DebugLog(std::string("routine ended by an exception: ") + e.what());
    } catch (...) {
        DebugLog("routine ended by an unknown exception");
    }
}

void detail::SuspendRoutine(Routine::Handle handle, WaitKind kind, double seconds) {
    auto& promise = handle.promise();
    // Start fills in the scheduler and id before the first resume; until then there is no entry to
    // record a wait in.
    if (promise.scheduler) {
        promise.scheduler->Suspend(promise.id, kind, seconds);
    }
}

Scheduler::~Scheduler() {
    for (auto& [id, state] : _routines) {
        state.handle.destroy();
    }
}

void Scheduler::Invoke(Component& owner, std::string_view name, std::function<void()> call,
                       double seconds) {
    // A negative delay counts as zero. With the clock at 10, a delay of 2 is due at 12. The life
    // token lets later checks see that the owner is gone without touching the owner pointer.
    _calls.push_back(DelayedCall{_nextSeq++, _time.time + std::max(0.0, seconds), &owner,
                                 owner.LifeTokenOf(), std::string(name), std::move(call)});
}

void Scheduler::CancelInvoke(const Component& owner, std::string_view name) {
    std::erase_if(_calls, [&](const DelayedCall& c) {
        return c.owner == &owner && (name.empty() || c.name == name);
    });
}

bool Scheduler::IsInvoking(const Component& owner, std::string_view name) const {
    return std::any_of(_calls.begin(), _calls.end(), [&](const DelayedCall& c) {
        // Calls of a destroyed owner can stay queued until DropDead, so they are ruled out here.
        return c.owner == &owner && c.life->alive && (name.empty() || c.name == name);
    });
}

void Scheduler::RunDueInvokes() {
    // Only calls already due when the step begins run now; one scheduled meanwhile with no
    // delay waits for the next frame, so a call that re-arms itself cannot loop.
    std::vector<DelayedCall> due;
    // Calls not yet due keep their order at the front; the due tail moves to a local list, so a
    // call may queue others without disturbing the loop below.
    auto split = std::stable_partition(_calls.begin(), _calls.end(),
                                       [&](const DelayedCall& c) { return c.due > _time.time; });
    due.assign(std::make_move_iterator(split), std::make_move_iterator(_calls.end()));
    _calls.erase(split, _calls.end());
    // Earliest due first, ties in the order queued: (due 1.0, seq 5), (0.5, 9), (1.0, 2) run as 9,
    // 2, 5.
    std::sort(due.begin(), due.end(), [](const DelayedCall& a, const DelayedCall& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    for (auto& c : due) {
        // Life is tested before the owner is dereferenced. A call whose owner is inactive at this
        // moment is dropped, not postponed, as it has already left the queue.
        if (!c.life->alive || !c.owner->Object().ActiveInHierarchy()) {
            continue;
        }
        GuardedCall("delayed call " + c.name, c.call);
    }
}

RoutineHandle Scheduler::Start(Component& owner, Routine routine) {
    Routine::Handle handle = routine.Release();
    if (!handle) {
        return {};
    }
    uint64_t id = _nextRoutine++;
    handle.promise().scheduler = this;
    handle.promise().id = id;
    _routines.emplace(id, RoutineState{handle, &owner, owner.LifeTokenOf()});
    _order.push_back(id);
    // The first stretch runs before Start returns, so a routine that never waits is already freed
    // when the caller gets its handle.
    Resume(id);
    return RoutineHandle{id};
}

void Scheduler::Stop(RoutineHandle handle) {
    auto it = _routines.find(handle.id);
    if (it == _routines.end()) {
        return;
    }
    // Destroying a coroutine while it executes is undefined behaviour. A routine may stop itself,
    // or be stopped by something it calls, so it is only marked and Resume frees it afterwards.
    if (it->second.running) {
        it->second.stopped = true;  // freed once it suspends
    } else {
        Free(handle.id);
    }
}

void Scheduler::StopOwnedBy(const Component& owner) {
    // Stop can erase from the map, so the ids are gathered before any is stopped.
    std::vector<uint64_t> ids;
    for (auto& [id, state] : _routines) {
        if (state.owner == &owner) {
            ids.push_back(id);
        }
    }
    for (uint64_t id : ids) {
        Stop(RoutineHandle{id});
    }
}

bool Scheduler::IsRunning(RoutineHandle handle) const {
    auto it = _routines.find(handle.id);
    // A routine suspended in a wait counts as running; one marked stopped does not, even before it
    // is freed.
    return it != _routines.end() && !it->second.stopped;
}

void Scheduler::Suspend(uint64_t id, WaitKind kind, double seconds) {
    auto it = _routines.find(id);
    if (it == _routines.end()) {
        return;
    }
    it->second.wait = kind;
    it->second.wakeTime = _time.time + seconds;
    it->second.suspendFrame = _frame;
    it->second.suspendStep = _time.physicsSteps;
}

void Scheduler::Resume(uint64_t id) {
    auto it = _routines.find(id);
    if (it == _routines.end()) {
        return;
    }
    RoutineState& state = it->second;
    if (state.stopped || !state.life->alive) {
        Free(id);
        return;
    }
    state.running = true;
    // Cleared so that the check after the resume can tell whether the routine registered a new
    // wait.
    state.wait = WaitKind::None;
    Routine::Handle handle = state.handle;
    handle.resume();
    // The map may have grown during the resume; look the state up again.
    auto again = _routines.find(id);
    again->second.running = false;
    // A routine that suspended without registering a wait would match no resume pass, so it is
    // freed like a finished one.
    if (handle.done() || again->second.stopped || again->second.wait == WaitKind::None) {
        Free(id);
    }
}

void Scheduler::Resume(WaitKind kind, const std::function<bool(const RoutineState&)>& due) {
    // The ready list is fixed before anything resumes: a routine that waits again for the same
    // kind is not resumed twice in one pass, and changes to _order cannot upset the loop.
    std::vector<uint64_t> ready;
    for (uint64_t id : _order) {
        auto it = _routines.find(id);
        if (it != _routines.end() && it->second.wait == kind && !it->second.running &&
            due(it->second)) {
            ready.push_back(id);
        }
    }
    for (uint64_t id : ready) {
        auto it = _routines.find(id);
        // A routine resumed earlier in this pass may have stopped this one.
        if (it != _routines.end() && it->second.wait == kind) {
            Resume(id);
        }
    }
}

void Scheduler::ResumeTimed() {
    const uint64_t frame = _frame;
    const double now = _time.time;
    // A wait begun in frame 7 is ready from frame 8. The same test below keeps a routine resumed
    // here, which then waits zero seconds, from resuming again in this frame. The small tolerance
    // absorbs rounding in the summed clock.
    Resume(WaitKind::NextFrame, [&](const RoutineState& s) { return s.suspendFrame < frame; });
    Resume(WaitKind::Seconds, [&](const RoutineState& s) {
        return s.suspendFrame < frame && s.wakeTime <= now + 1e-9;
    });
}

void Scheduler::ResumePhysicsStep(float step) {
    const uint64_t steps = _time.physicsSteps;
    // The step length is stored in the promises before any routine resumes, because resuming can
    // start routines and so change the map being walked.
    for (auto& [id, state] : _routines) {
        if (state.wait == WaitKind::PhysicsStep) {
            state.handle.promise().physicsStep = step;
        }
    }
    Resume(WaitKind::PhysicsStep, [&](const RoutineState& s) { return s.suspendStep < steps; });
}

void Scheduler::ResumeEndOfFrame() {
    Resume(WaitKind::EndOfFrame, [](const RoutineState&) { return true; });
}

void Scheduler::DropDead() {
    std::erase_if(_calls, [](const DelayedCall& c) { return !c.life->alive; });
    std::vector<uint64_t> dead;
    for (auto& [id, state] : _routines) {
        // A running routine cannot be destroyed yet; it stays for a later pass.
        if (!state.life->alive && !state.running) {
            dead.push_back(id);
        }
    }
    for (uint64_t id : dead) {
        Free(id);
    }
}

void Scheduler::Free(uint64_t id) {
    auto it = _routines.find(id);
    if (it == _routines.end()) {
        return;
    }
    Routine::Handle handle = it->second.handle;
    // The entry goes first: destroying the frame runs the destructors of its locals, and if one
    // calls back with this id it finds nothing to free again.
    _routines.erase(it);
    std::erase(_order, id);
    handle.destroy();
}

}  // namespace host
