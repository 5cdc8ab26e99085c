#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/Log.h"
#include "host/data/FieldTraits.h"
#include "host/scene/Component.h"
#include "host/scene/ComponentType.h"
#include "host/scene/Scene.h"
#include "host/scene/SceneObject.h"
#include "host/testing/HeadlessContext.h"
#include "host/time/Routine.h"

namespace host::test {

using EventLog = std::vector<std::string>;

// Appends "<name>.<Hook>" to a shared log for every lifecycle hook, then runs the hook's
// optional action, so a test can act at an exact moment of the frame.
class Recorder : public Component {
public:
    using Action = std::function<void(Recorder&)>;

    Recorder(std::shared_ptr<EventLog> log, std::string name)
        : name(std::move(name)), _log(std::move(log)) {}

    static void Describe(TypeBuilder<Recorder>& t) {
        t.Method("Ping", &Recorder::Ping);
        t.Method("Pong", &Recorder::Pong);
    }
    static void Register() { TypeRegistry::Global().Register<Recorder>("TestRecorder"); }

    void OnCreate() override { Hit("Create", onCreate); }
    void OnEnable() override { Hit("Enable", onEnable); }
    void OnDisable() override { Hit("Disable", onDisable); }
    void OnStart() override { Hit("Start", onStart); }
    void OnUpdate() override { Hit("Update", onUpdate); }
    void OnLateUpdate() override { Hit("LateUpdate", onLateUpdate); }
    void OnDestroy() override { Hit("Destroy", onDestroy); }
    void Ping() { Hit("Ping", onPing); }
    void Pong() { Hit("Pong", nullptr); }

    void Note(std::string_view what) { _log->push_back(name + "." + std::string(what)); }

    std::string name;
    Action onCreate, onEnable, onDisable, onStart, onUpdate, onLateUpdate, onDestroy, onPing;

private:
    void Hit(const char* hook, const Action& action) {
        Note(hook);
        if (action) {
            action(*this);
        }
    }

    std::shared_ptr<EventLog> _log;
};

// Captures the engine's debug log lines for the life of the guard.
class CapturedLog {
public:
    CapturedLog() {
        SetDebugLogSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~CapturedLog() { SetDebugLogSink(nullptr); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    std::vector<std::string> lines;
};

// A headless scene plus a shared log of every recorder's hooks. The log is declared first
// so it outlives the scene, whose teardown still logs.
class SceneTest : public ::testing::Test {
protected:
    SceneTest() { Recorder::Register(); }

    Scene& scene() { return ctx.Scene(); }

    Recorder& Rec(SceneObject& object, std::string name) {
        return object.AddComponent<Recorder>(log, std::move(name));
    }
    // An object in the scene with one recorder of the same name.
    Recorder& Make(const std::string& name, SceneObject* parent = nullptr) {
        return Rec(scene().CreateObject(name, parent), name);
    }

    // The log without the per-frame hooks, for looking at one-off events.
    EventLog Events() const {
        EventLog out;
        std::copy_if(log->begin(), log->end(), std::back_inserter(out), [](const std::string& e) {
            return !e.ends_with(".Update") && !e.ends_with(".LateUpdate");
        });
        return out;
    }
    // Entries of one object or one hook: prefix "A." or suffix ".Start".
    EventLog Matching(std::string_view part) const {
        EventLog out;
        std::copy_if(log->begin(), log->end(), std::back_inserter(out), [&](const std::string& e) {
            return part.ends_with('.') ? e.starts_with(part) : e.ends_with(part);
        });
        return out;
    }
    long Count(const std::string& entry) const {
        return std::count(log->begin(), log->end(), entry);
    }
    // Position of the first occurrence, or -1.
    long Pos(const std::string& entry) const {
        auto it = std::find(log->begin(), log->end(), entry);
        return it == log->end() ? -1 : it - log->begin();
    }
    // Steps frame by frame; the 1-based frame at which `entry` first appears, or -1.
    int FramesUntil(const std::string& entry, int maxFrames) {
        for (int f = 1; f <= maxFrames; ++f) {
            ctx.Step();
            if (Count(entry) > 0) {
                return f;
            }
        }
        return -1;
    }

    std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
    HeadlessContext ctx;
};

}  // namespace host::test
