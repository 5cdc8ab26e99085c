#pragma once

#include <cstdint>
#include <filesystem>
#include <glm/vec2.hpp>
#include <memory>
#include <string>

#include "host/audio/RecordingAudio.h"
#include "host/data/AssetLibrary.h"
#include "host/input/Input.h"
#include "host/scene/Scene.h"
#include "host/store/MemoryStore.h"
#include "host/store/Settings.h"
#include "host/time/Time.h"

namespace host {

// A scene with no window, a fresh in-memory store and settings, audio that records what it
// would play (on the scene's real-time clock) and scripted touches, stepped at a fixed frame
// time. Tests build a small scene or load the scene data, step N frames and look.
class HeadlessContext {
public:
    struct Options {
        uint64_t seed = 1;
        glm::ivec2 screen{1080, 2340};
        float frameTime = Time::kHeadlessFrameTime;
    };

    HeadlessContext() : HeadlessContext(Options{}) {}
    explicit HeadlessContext(Options options);
    ~HeadlessContext();
    HeadlessContext(const HeadlessContext&) = delete;
    HeadlessContext& operator=(const HeadlessContext&) = delete;

    host::Scene& Scene() { return *_scene; }
    MemoryStore& Store() { return _store; }
    ScriptedTouches& Touches() { return _touches; }
    RecordingAudio& Audio() { return _audio; }
    host::Settings& Settings() { return _settings; }
    AssetLibrary& Assets() { return *_assets; }

    SceneObject& Create(std::string name, SceneObject* parent = nullptr) {
        return _scene->CreateObject(std::move(name), parent);
    }

    // Loads templates, the sounds (sounds.json, where there is one) and the scene file from a
    // data folder and brings the scene to life.
    void LoadData(const std::filesystem::path& dataDir,
                  const std::string& sceneFile = "scene.json");

    void Step(int frames = 1);
    // Steps whole frames until at least `seconds` of real time have passed.
    void StepSeconds(float seconds);
    void Tap(glm::vec2 screenPosition) { _touches.Tap(screenPosition); }

    float FrameTime() const { return _options.frameTime; }

private:
    Options _options;
    MemoryStore _store;
    host::Settings _settings;
    RecordingAudio _audio;
    ScriptedTouches _touches;
    std::unique_ptr<AssetLibrary> _assets = std::make_unique<AssetLibrary>();
    std::unique_ptr<host::Scene> _scene;
};

}  // namespace host
