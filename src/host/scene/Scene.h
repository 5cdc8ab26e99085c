#pragma once

#include <cstdint>
#include <functional>
#include <glm/common.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/input/Input.h"
#include "host/random/Random.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"
#include "host/time/Scheduler.h"
#include "host/time/Time.h"

namespace host {

class Camera;
class PhysicsWorld;
class Tweens;
class UiSystem;

// The fixed-step part of the frame: physics plugs in here (simulate one step, then dispatch
// its contact and trigger reports).
class FixedStepper {
public:
    virtual ~FixedStepper() = default;
    virtual void Step(float dt) = 0;
};

// Something that must hear of transform writes (physics moves or rescales bodies).
class TransformObserver {
public:
    virtual ~TransformObserver() = default;
    virtual void OnTransformChanged(SceneObject& object) = 0;
};

// Work the frame runs between the per-frame calls and the end of the frame: tweens, then
// rendering.
class FramePass {
public:
    virtual ~FramePass() = default;
    virtual void Run(Scene& scene) = 0;
};

// One scene: its objects, the frame loop and the services components use.
//
// A frame (RunFrame) goes: input (and the buttons' share of it); pending "before first frame"
// calls; fixed physics steps (each: simulate, dispatch reports, resume routines waiting for the
// step); per-frame calls; delayed calls; routines waiting for time or the next frame; after-frame
// calls; the animators; tweens; rendering; end-of-frame routines; deferred destruction.
//
// Lifecycle: "created" and "enabled" run inside the call that creates an object (or adds a
// component), for objects active in their hierarchy; an object created inactive gets them
// when it first becomes active. "Before first frame" runs once, at the start of the next
// frame, in creation order. Destroy takes effect at the end of the frame.
class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Objects.
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
    // Takes a tree built outside the scene (scene data) and brings it to life.
    SceneObject& Adopt(std::unique_ptr<SceneObject> root, SceneObject* parent = nullptr);
    // Adds many trees, then runs all their "created"/"enabled" calls before returning.
    void AdoptAll(std::vector<std::unique_ptr<SceneObject>> roots);
    // Deep copy of a template at a world position and rotation.
    SceneObject& Instantiate(const SceneObject& original, const glm::vec3& position,
                             const glm::quat& rotation, SceneObject* parent = nullptr);
    void Destroy(SceneObject& object);
    void Destroy(SceneObject& object, float delaySeconds);
    void Destroy(Component& component);

    size_t RootCount() const { return _roots.size(); }
    SceneObject& Root(size_t index) const { return *_roots[index]; }
    SceneObject* Find(std::string_view path) const;  // "Root/Child/..."
    SceneObject* FindWithTag(std::string_view tag) const;
    void DestroyAll();  // ends every object at once (scene unload)

    // Replaces every object with a fresh copy of the scene with this build index, at the end
    // of the current frame. Static game state outlives it; the clock goes on.
    void LoadScene(int buildIndex) { _pendingLoad = buildIndex; }
    // Where LoadScene gets a scene's objects from (the program reads them from the data).
    using SceneSource = std::function<std::vector<std::unique_ptr<SceneObject>>(int buildIndex)>;
    void SetSceneSource(SceneSource source) { _sceneSource = std::move(source); }

    // Frame.
    void RunFrame(float realFrameTime);
    const host::Time& Time() const { return _time; }
    void SetTimeScale(float scale) { _time.timeScale = scale < 0 ? 0 : scale; }
    float TimeScale() const { return _time.timeScale; }

    // Services.
    host::Scheduler& Scheduler() { return _scheduler; }
    host::Input& Input() { return _input; }
    host::Random& Random() { return _random; }                  // gameplay
    host::Random& ParticleRandom() { return _particleRandom; }  // looks only
    // Buttons and animators: touches go to the buttons right after the input, and the
    // animators are evaluated as the first frame pass.
    UiSystem& Ui() { return *_ui; }
    // Value animation; runs as the frame pass after the animators.
    host::Tweens& Tweens() { return *_tweens; }
    glm::ivec2 ScreenSize() const { return _screen; }
    void SetScreenSize(glm::ivec2 size) { _screen = size; }
    // What a notch, rounded corners or a home bar cover of the screen, in screen pixels from
    // each edge (left, bottom, right, top): the interface's safe area keeps clear of it too.
    glm::vec4 SafeInsets() const { return _safeInsets; }
    void SetSafeInsets(glm::vec4 insets) { _safeInsets = glm::max(insets, glm::vec4(0.0f)); }
    Camera* MainCamera() const;

    // The scene's physics world; it lives as long as the scene.
    PhysicsWorld& Physics() { return *_physics; }
    void SetFixedStepper(FixedStepper* stepper) { _stepper = stepper; }
    void AddTransformObserver(TransformObserver* observer);
    void RemoveTransformObserver(TransformObserver* observer);
    void AddFramePass(FramePass* pass);
    void RemoveFramePass(FramePass* pass);
    // Runs at the very end of each frame (the store commits its writes here).
    void SetEndOfFrameHook(std::function<void()> hook) { _endOfFrameHook = std::move(hook); }

    // Components currently in the scene, in creation order (null where one has gone).
    const std::vector<Component*>& LiveComponents() const { return _live; }
    // Changes whenever a component with contact hooks joins or leaves an object of the scene,
    // so a copy of an object's contact handlers knows when it is out of date.
    uint32_t ContactHandlersVersion() const { return _contactHandlersVersion; }

private:
    friend class SceneObject;
    friend class Component;
    friend class Camera;

    void Attach(SceneObject& root);
    void BringToLife(SceneObject& root);
    void Activate(SceneObject& object);    // became active in hierarchy
    void Deactivate(SceneObject& object);  // became inactive in hierarchy
    void CreateAndEnable(Component& component);
    void EnableComponent(Component& component);
    void DisableComponent(Component& component);
    void QueueStart(Component& component);
    void RunPendingStarts();
    void RunUpdates(bool late);
    void DestroyPending();
    void FinishObject(SceneObject& object);
    void FinishComponent(Component& component);
    void NotifyTransformChanged(SceneObject& object);
    void RegisterComponent(Component& component);
    std::unique_ptr<SceneObject> Clone(const SceneObject& original, CloneMap& map) const;

    host::Time _time;
    host::Scheduler _scheduler{_time};
    host::Input _input;
    host::Random _random;
    host::Random _particleRandom;
    glm::ivec2 _screen{1080, 2340};
    glm::vec4 _safeInsets{0.0f};
    double _physicsAccumulator = 0;

    std::vector<std::unique_ptr<SceneObject>> _roots;
    std::vector<Component*> _live;
    // The live components whose type has a per-frame / after-frame hook, in creation order:
    // the frame calls these without walking the others.
    std::vector<Component*> _updaters, _lateUpdaters;
    std::vector<Component*> _pendingStarts;
    std::vector<Ref<SceneObject>> _destroyObjects;
    std::vector<Ref<Component>> _destroyComponents;
    std::vector<std::pair<double, Ref<SceneObject>>> _delayedDestroys;
    std::vector<Camera*> _cameras;  // kept by Camera itself while enabled
    bool _compactLive = false;
    uint32_t _contactHandlersVersion = 1;

    FixedStepper* _stepper = nullptr;
    std::vector<TransformObserver*> _transformObservers;
    std::vector<FramePass*> _framePasses;
    std::function<void()> _endOfFrameHook;
    SceneSource _sceneSource;
    int _pendingLoad = -1;
    std::unique_ptr<UiSystem> _ui;
    std::unique_ptr<host::Tweens> _tweens;
    std::unique_ptr<PhysicsWorld> _physics;  // last: made after, and gone before, the rest
};

}  // namespace host
