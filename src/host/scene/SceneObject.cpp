/*
 * Implements one node of the scene tree: its activity, its place in the tree, its transform and
 * its components. World transforms are not stored but worked out on demand through the parents, so
 * moving a parent needs no update of its children. The transform setters end in
 * NotifyTransformChanged, which passes the change to the scene's observers. A node owns its
 * children and components. Inside a scene, a change of activity or a new component is handed to
 * the Scene, which runs the hooks; outside one, no hooks run.
 */
#include "host/scene/SceneObject.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <stdexcept>

#include "host/scene/ComponentType.h"
#include "host/scene/Scene.h"

namespace host {

// Handles read null before a component's destructor runs, and the raw contact pointers go before
// the components they point to.
SceneObject::~SceneObject() {
    _life->alive = false;
    _contactHandlers.clear();
    _components.clear();
    _children.clear();
}

bool SceneObject::ActiveInHierarchy() const {
    for (const SceneObject* o = this; o; o = o->_parent) {
        if (!o->_active) {
            return false;
        }
    }
    return true;
}

// Destroy marks only the object it is called on, so the ancestors are searched to cover the rest
// of a doomed subtree.
bool SceneObject::IsBeingDestroyed() const {
    for (const SceneObject* o = this; o; o = o->_parent) {
        if (o->_destroyPending) {
            return true;
        }
    }
    return false;
}

// Under an inactive parent only the flag changes; the hooks follow when the parent is switched on.
void SceneObject::SetActive(bool active) {
    if (active == _active) {
        return;
    }
    const bool was = ActiveInHierarchy();
    _active = active;
    const bool now = ActiveInHierarchy();
    if (_scene && was != now) {
        if (now) {
            _scene->Activate(*this);
        } else {
            _scene->Deactivate(*this);
        }
    }
}

bool SceneObject::IsDescendantOf(const SceneObject& ancestor) const {
    for (const SceneObject* o = _parent; o; o = o->_parent) {
        if (o == &ancestor) {
            return true;
        }
    }
    return false;
}

// The checks come before the first change, so an exception leaves the tree as it was. A null
// parent makes the object a root.
void SceneObject::SetParent(SceneObject* parent, bool keepWorldPose) {
    if (parent == _parent) {
        return;
    }
    if (parent && (parent == this || parent->IsDescendantOf(*this))) {
        throw std::invalid_argument("cannot parent '" + _name + "' under itself");
    }
    if (!_scene) {
        throw std::invalid_argument("cannot reparent template object '" + _name + "'");
    }
    if (parent && parent->_scene != _scene) {
        throw std::invalid_argument("cannot parent '" + _name + "' across scenes");
    }
    // World values are read while the old parent chain still stands.
    const glm::vec3 position = Position();
    const glm::quat rotation = Rotation();
    const glm::vec3 scale = LossyScale();
    const bool was = ActiveInHierarchy();

    auto& from = _parent ? _parent->_children : _scene->_roots;
    // Holds the object between the two lists, so erasing the old entry does not free it.
    std::unique_ptr<SceneObject> self;
    for (auto it = from.begin(); it != from.end(); ++it) {
        if (it->get() == this) {
            self = std::move(*it);
            from.erase(it);
            break;
        }
    }
    if (!self) {
        throw std::logic_error("scene object '" + _name + "' is not owned where it should be");
    }
    auto& to = parent ? parent->_children : _scene->_roots;
    to.push_back(std::move(self));
    _parent = parent;

    if (keepWorldPose) {
        // Solves the local values for the new parent: world scale 6 under a parent of scale 3
        // becomes 2, and a parent scale of 0 gives 0. Without keepWorldPose the local values stay,
        // so the object's world pose may change.
        const glm::vec3 parentScale = parent ? parent->LossyScale() : glm::vec3(1.0f);
        auto safeDiv = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
        _localScale = {safeDiv(scale.x, parentScale.x), safeDiv(scale.y, parentScale.y),
                       safeDiv(scale.z, parentScale.z)};
        _localRotation = parent ? glm::inverse(parent->Rotation()) * rotation : rotation;
        _localPosition = parent ? parent->InverseTransformPoint(position) : position;
    }
    NotifyTransformChanged();
    const bool now = ActiveInHierarchy();
    if (_scene && was != now) {
        if (now) {
            _scene->Activate(*this);
        } else {
            _scene->Deactivate(*this);
        }
    }
}

// For building trees before Adopt; the scene pointers are set later, by Attach.
SceneObject& SceneObject::AddChild(std::unique_ptr<SceneObject> child) {
    if (_scene || child->_scene) {
        throw std::logic_error("AddChild is for objects outside the scene");
    }
    child->_parent = this;
    _children.push_back(std::move(child));
    return *_children.back();
}

// Empty parts and "." are skipped, so "Body//Arm/" equals "Body/Arm", and an empty path returns
// the object itself. The first child with a matching name is followed, without trying later ones
// of the same name.
SceneObject* SceneObject::FindChild(std::string_view path) const {
    const SceneObject* at = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (name.empty() || name == ".") {
            continue;
        }
        const SceneObject* next = nullptr;
        for (const auto& child : at->_children) {
            if (child->_name == name) {
                next = child.get();
                break;
            }
        }
        if (!next) {
            return nullptr;
        }
        at = next;
    }
    return const_cast<SceneObject*>(at);
}

void SceneObject::SetLocalPosition(const glm::vec3& position) {
    _localPosition = position;
    NotifyTransformChanged();
}

void SceneObject::SetLocalRotation(const glm::quat& rotation) {
    _localRotation = rotation;
    NotifyTransformChanged();
}

void SceneObject::SetLocalScale(const glm::vec3& scale) {
    _localScale = scale;
    NotifyTransformChanged();
}

glm::vec3 SceneObject::Position() const {
    return _parent ? _parent->TransformPoint(_localPosition) : _localPosition;
}

glm::quat SceneObject::Rotation() const {
    return _parent ? _parent->Rotation() * _localRotation : _localRotation;
}

// Multiplies axis by axis and ignores rotation, so it is only approximate when a turned child sits
// under an uneven scale.
glm::vec3 SceneObject::LossyScale() const {
    return _parent ? _parent->LossyScale() * _localScale : _localScale;
}

void SceneObject::SetPosition(const glm::vec3& position) {
    _localPosition = _parent ? _parent->InverseTransformPoint(position) : position;
    NotifyTransformChanged();
}

void SceneObject::SetRotation(const glm::quat& rotation) {
    _localRotation = _parent ? glm::inverse(_parent->Rotation()) * rotation : rotation;
    NotifyTransformChanged();
}

// Writes both parts before the single notification, so observers do not see a half-changed pose.
void SceneObject::SetPose(const glm::vec3& position, const glm::quat& rotation) {
    _localPosition = _parent ? _parent->InverseTransformPoint(position) : position;
    _localRotation = _parent ? glm::inverse(_parent->Rotation()) * rotation : rotation;
    NotifyTransformChanged();
}

glm::mat4 SceneObject::LocalToWorld() const {
    glm::mat4 local = glm::translate(glm::mat4(1.0f), _localPosition) *
                      glm::mat4_cast(_localRotation) * glm::scale(glm::mat4(1.0f), _localScale);
    return _parent ? _parent->LocalToWorld() * local : local;
}

// Scales, turns, then moves: at x = 5 with scale 2 and a quarter turn about z, (1,0,0) becomes
// (2,0,0), (0,2,0), then (5,2,0).
glm::vec3 SceneObject::TransformPoint(const glm::vec3& local) const {
    const glm::vec3 inParent = _localPosition + _localRotation * (_localScale * local);
    return _parent ? _parent->TransformPoint(inParent) : inParent;
}

// Undoes TransformPoint from the outermost parent inwards: (5,2,0) becomes (0,2,0), (2,0,0), then
// (1,0,0).
glm::vec3 SceneObject::InverseTransformPoint(const glm::vec3& world) const {
    const glm::vec3 inParent = _parent ? _parent->InverseTransformPoint(world) : world;
    const glm::vec3 unrotated = glm::inverse(_localRotation) * (inParent - _localPosition);
    // A flattened axis (scale 0) maps to 0 rather than to infinity.
    auto safeDiv = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
    return {safeDiv(unrotated.x, _localScale.x), safeDiv(unrotated.y, _localScale.y),
            safeDiv(unrotated.z, _localScale.z)};
}

glm::vec3 SceneObject::TransformDirection(const glm::vec3& local) const {
    return Rotation() * local;
}

// The type is looked up by runtime class unless already set. The component is in the list before
// its hooks run, so they can find it there.
Component& SceneObject::AddComponent(std::unique_ptr<Component> component) {
    if (!component->_type) {
        const Component& dynamic = *component;  // typeid of a plain reference has no side effects
        component->_type = TypeRegistry::Global().Find(typeid(dynamic));
    }
    if (!component->_type) {
        throw std::invalid_argument("component type without a registry entry");
    }
    Component& ref = *component;
    ref._object = this;
    PushComponent(std::move(component));
    AttachComponent(ref);
    return ref;
}

// Neither registers the component nor runs hooks, so Clone can use it on a copy outside the scene.
void SceneObject::PushComponent(std::unique_ptr<Component> component) {
    if (component->_type->contacts) {
        _contactHandlers.push_back(component.get());
        if (_scene) {
            ++_scene->_contactHandlersVersion;
        }
    }
    _components.push_back(std::move(component));
}

void SceneObject::EraseComponent(const Component& component) {
    if (std::erase(_contactHandlers, &component) && _scene) {
        ++_scene->_contactHandlersVersion;
    }
    // This frees the component, so the reference must not be used afterwards.
    std::erase_if(_components,
                  [&](const std::unique_ptr<Component>& p) { return p.get() == &component; });
}

void SceneObject::AttachComponent(Component& component) {
    if (_scene) {
        _scene->RegisterComponent(component);
        if (ActiveInHierarchy()) {
            _scene->CreateAndEnable(component);
        }
    }
}

// The record lasts until the next transform write, so it has to be made after the pose is set.
void SceneObject::SetStepStart(const glm::vec3& position, const glm::quat& rotation,
                               uint64_t step) {
    _stepStart = {position, rotation, step};
}

// Blends from the recorded start of the step to the present pose; step 0 means no blending. The
// nearest object upwards with a record for this step decides, so children are drawn along with a
// moving body.
glm::mat4 SceneObject::DrawLocalToWorld(uint64_t step, float fraction) const {
    const glm::mat4 world = LocalToWorld();
    if (step == 0) {
        return world;
    }
    for (const SceneObject* o = this; o; o = o->_parent) {
        if (o->_stepStart.step != step) {
            continue;
        }
        // A rigid correction in world space, from where the body is to where it is drawn.
        const float t = std::clamp(fraction, 0.0f, 1.0f);
        const glm::vec3 position = o->Position();
        const glm::quat rotation = o->Rotation();
        const glm::vec3 drawnAt = glm::mix(o->_stepStart.position, position, t);
        const glm::quat drawnTurn = glm::slerp(o->_stepStart.rotation, rotation, t);
        // Brings the body to the origin, turns it by the difference and moves it to the drawn
        // place. From x = 1 to x = 2 at fraction 0.25 it is drawn at 1.25, a shift of -0.75.
        const glm::mat4 correction = glm::translate(glm::mat4(1.0f), drawnAt) *
                                     glm::mat4_cast(drawnTurn * glm::inverse(rotation)) *
                                     glm::translate(glm::mat4(1.0f), -position);
        return correction * world;
    }
    return world;
}

void SceneObject::NotifyTransformChanged() {
    // Drops the record, so an object that was just placed is not blended from its old pose.
    _stepStart.step = 0;
    if (_scene) {
        _scene->NotifyTransformChanged(*this);
    }
}

}  // namespace host
