#pragma once

#include <string>
#include <string_view>

#include "host/scene/Ref.h"
#include "host/time/Routine.h"

namespace host {

class SceneObject;
class Scene;
class ComponentType;
class Collider;
struct Collision;

// Base of everything attached to a scene object. The scene calls the On* hooks at fixed
// moments of the frame (see Scene.h for the order); every hook is optional.
// Components are copied when a template is instantiated, so a component's copy constructor
// must give a fresh, not yet created component with the same settings; the base part of a
// copy is never attached, created or started.
class Component {
public:
    Component() = default;
    Component(const Component& other) : _enabled(other._enabled) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    SceneObject& Object() const { return *_object; }
    host::Scene& Scene() const;
    const ComponentType& Type() const { return *_type; }

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    // Enabled, on an object active in its hierarchy, and neither gone nor being torn down.
    bool IsActiveAndEnabled() const;
    // False once the component has been destroyed (at the end of the frame of its Destroy).
    bool IsAlive() const { return _life->alive; }
    const LifeToken& LifeTokenOf() const { return _life; }

    // Delayed call of a method registered under `method` for this component's type, after
    // `seconds` of game time. Throws std::invalid_argument for a name the type does not answer.
    void Invoke(std::string_view method, float seconds);
    void CancelInvoke(std::string_view method);
    void CancelInvoke();
    bool IsInvoking(std::string_view method) const;

    // Starts a routine owned by this component; it runs at once until its first wait.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Lifecycle hooks.
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnStart() {}
    virtual void OnUpdate() {}
    virtual void OnLateUpdate() {}
    virtual void OnContactBegin(const Collision&) {}
    virtual void OnContactStay(const Collision&) {}
    virtual void OnContactEnd(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnDestroy() {}

private:
    friend class SceneObject;
    friend class Scene;

    SceneObject* _object = nullptr;
    const ComponentType* _type = nullptr;
    LifeToken _life = std::make_shared<Life>();
    bool _enabled = true;
    bool _created = false;  // OnCreate has run
    bool _started = false;  // OnStart has run
    bool _startQueued = false;
    bool _enabledCalled = false;  // OnEnable ran without a matching OnDisable
    bool _destroyPending = false;
    // Its destruction is running (end of frame): its own OnDisable and OnDestroy, and those of
    // everything going with it, see it as inactive, so no engine structure takes it back in.
    bool _ending = false;
};

}  // namespace host
