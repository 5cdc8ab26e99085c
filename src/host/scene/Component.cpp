/*
 * Passes a component's requests on to the scene of its object: enabling and disabling go to the
 * scene itself, delayed calls and routines to its scheduler. The scheduler calls need a component
 * attached to an object in a scene, since Scene() dereferences both pointers unchecked.
 */
#include "host/scene/Component.h"

#include <stdexcept>

#include "host/scene/ComponentType.h"
#include "host/scene/Scene.h"
#include "host/scene/SceneObject.h"

namespace host {

Component::~Component() {
    // The token is shared, so its holders can still read this after the component's memory is
    // gone.
    _life->alive = false;
}

host::Scene& Component::Scene() const {
    return *_object->Scene();
}

void Component::SetEnabled(bool enabled) {
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    // Without a scene or an active object only the flag changes, and no hook runs from here.
    if (!_object || !_object->Scene() || !_object->ActiveInHierarchy()) {
        return;
    }
    if (enabled) {
        _object->Scene()->CreateAndEnable(*this);
    } else {
        _object->Scene()->DisableComponent(*this);
    }
}

bool Component::IsActiveAndEnabled() const {
    return _enabled && !_ending && _life->alive && _object && _object->ActiveInHierarchy();
}

void Component::Invoke(std::string_view method, float seconds) {
    // The name is looked up now, so an unknown one throws at this call and not when the delay
    // ends.
    const auto* call = _type ? _type->FindMethod(method) : nullptr;
    if (!call) {
        throw std::invalid_argument("no method '" + std::string(method) + "' to call on " +
                                    (_type ? _type->name : std::string("component")));
    }
    Scene().Scheduler().Invoke(
        *this, method, [this, call] { (*call)(*this); }, seconds);
}

void Component::CancelInvoke(std::string_view method) {
    Scene().Scheduler().CancelInvoke(*this, method);
}

void Component::CancelInvoke() {
    Scene().Scheduler().CancelInvoke(*this, {});
}

bool Component::IsInvoking(std::string_view method) const {
    return Scene().Scheduler().IsInvoking(*this, method);
}

RoutineHandle Component::StartRoutine(Routine routine) {
    return Scene().Scheduler().Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
    Scene().Scheduler().Stop(handle);
}

void Component::StopAllRoutines() {
    Scene().Scheduler().StopOwnedBy(*this);
}

}  // namespace host
