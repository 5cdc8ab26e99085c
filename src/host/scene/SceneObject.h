#pragma once

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/scene/Component.h"
#include "host/scene/ComponentType.h"
#include "host/scene/Ref.h"

namespace host {

// A node of the scene: name, tag, layer, active flag, transform and components. Objects own
// their children and their components. An object that belongs to no scene is a template:
// it is never called; Scene::Instantiate copies it into the scene.
class SceneObject {
public:
    explicit SceneObject(std::string name) : _name(std::move(name)) {}
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject();

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    const std::string& Tag() const { return _tag; }
    void SetTag(std::string tag) { _tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return _tag == tag; }
    int Layer() const { return _layer; }
    void SetLayer(int layer) { _layer = layer; }

    bool ActiveSelf() const { return _active; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active);

    // Null for a template.
    host::Scene* Scene() const { return _scene; }
    bool IsTemplate() const { return _scene == nullptr; }
    bool IsAlive() const { return _life->alive; }
    // Destroy was called on it this frame; it goes at the end of the frame.
    bool IsDestroyPending() const { return _destroyPending; }
    // It or an ancestor goes at the end of this frame.
    bool IsBeingDestroyed() const;
    const LifeToken& LifeTokenOf() const { return _life; }

    // Hierarchy. Children keep their order; reparenting keeps the world pose by default.
    SceneObject* Parent() const { return _parent; }
    void SetParent(SceneObject* parent, bool keepWorldPose = true);
    size_t ChildCount() const { return _children.size(); }
    SceneObject& Child(size_t index) const { return *_children[index]; }
    // Descendant by a path of names separated by '/'; null when there is none.
    SceneObject* FindChild(std::string_view path) const;
    // Appends a child built outside any scene (scene data, templates). Not for live objects.
    SceneObject& AddChild(std::unique_ptr<SceneObject> child);
    bool IsDescendantOf(const SceneObject& ancestor) const;

    // Transform. Rotations are unit quaternions; scales are per axis.
    const glm::vec3& LocalPosition() const { return _localPosition; }
    const glm::quat& LocalRotation() const { return _localRotation; }
    const glm::vec3& LocalScale() const { return _localScale; }
    void SetLocalPosition(const glm::vec3& position);
    void SetLocalRotation(const glm::quat& rotation);
    void SetLocalScale(const glm::vec3& scale);

    glm::vec3 Position() const;
    glm::quat Rotation() const;
    glm::vec3 LossyScale() const;
    void SetPosition(const glm::vec3& position);
    void SetRotation(const glm::quat& rotation);
    // Sets world position and rotation together, with one change notice.
    void SetPose(const glm::vec3& position, const glm::quat& rotation);

    glm::mat4 LocalToWorld() const;
    // Drawing between physics steps: physics notes where a moving body stood before physics
    // step `step` moved it, and drawing places the body, and what it carries, `fraction` of
    // the way from there to where it stands now. Any transform write to the object drops
    // the note, so a teleport is never smeared.
    void SetStepStart(const glm::vec3& position, const glm::quat& rotation, uint64_t step);
    // Asks the processor to fetch what reading and writing the pose touches, ahead of a loop
    // over many objects.
    void PrefetchPose() const {
        __builtin_prefetch(&_scene);
        __builtin_prefetch(&_localPosition);
        __builtin_prefetch(&_stepStart);
        __builtin_prefetch(&_stepStart.step);
    }
    // LocalToWorld as drawn at `fraction` (0..1) of physics step `step`; the plain
    // LocalToWorld when neither this object nor an ancestor holds a note of that step.
    glm::mat4 DrawLocalToWorld(uint64_t step, float fraction) const;
    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
    glm::vec3 TransformDirection(const glm::vec3& local) const;

    // Components.
    template <class T, class... Args>
    T& AddComponent(Args&&... args);
    Component& AddComponent(std::unique_ptr<Component> component);
    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }
    // The components whose type has contact hooks, in component order: physics reports go
    // to these without walking the others.
    const std::vector<Component*>& ContactHandlers() const { return _contactHandlers; }

    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    // This object first, then its descendants depth-first in child order.
    template <class T>
    T* GetComponentInChildren() const;
    template <class T>
    std::vector<T*> GetComponentsInChildren() const;
    // This object first, then its ancestors from the parent up.
    template <class T>
    T* GetComponentInParent() const;

    // Pre-order walk of this object and its descendants.
    template <class F>
    void Walk(F&& visit);

private:
    friend class Scene;

    void NotifyTransformChanged();
    void AttachComponent(Component& component);
    // Every change to _components goes through these, so the handler list follows it.
    void PushComponent(std::unique_ptr<Component> component);
    void EraseComponent(const Component& component);

    std::string _name;
    std::string _tag = "Untagged";
    int _layer = 0;
    bool _active = true;
    bool _destroyPending = false;
    host::Scene* _scene = nullptr;
    SceneObject* _parent = nullptr;
    std::vector<std::unique_ptr<SceneObject>> _children;
    std::vector<std::unique_ptr<Component>> _components;
    std::vector<Component*> _contactHandlers;
    glm::vec3 _localPosition{0.0f};
    glm::quat _localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 _localScale{1.0f};
    struct StepStart {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        uint64_t step = 0;  // 0: no note (physics steps count from 1)
    } _stepStart;
    LifeToken _life = std::make_shared<Life>();
};

template <class T, class... Args>
T& SceneObject::AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    // Qualified: a component may have a member of its own named _type.
    component->Component::_type = &TypeRegistry::Global().Ensure<T>();
    T& ref = *component;
    AddComponent(std::unique_ptr<Component>(std::move(component)));
    return ref;
}

template <class T>
T* SceneObject::GetComponent() const {
    for (const auto& c : _components) {
        if (auto* t = dynamic_cast<T*>(c.get())) {
            return t;
        }
    }
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> found;
    for (const auto& c : _components) {
        if (auto* t = dynamic_cast<T*>(c.get())) {
            found.push_back(t);
        }
    }
    return found;
}

template <class T>
T* SceneObject::GetComponentInChildren() const {
    if (T* t = GetComponent<T>()) {
        return t;
    }
    for (const auto& child : _children) {
        if (T* t = child->GetComponentInChildren<T>()) {
            return t;
        }
    }
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren() const {
    std::vector<T*> found = GetComponents<T>();
    for (const auto& child : _children) {
        auto more = child->GetComponentsInChildren<T>();
        found.insert(found.end(), more.begin(), more.end());
    }
    return found;
}

template <class T>
T* SceneObject::GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->_parent) {
        if (T* t = o->GetComponent<T>()) {
            return t;
        }
    }
    return nullptr;
}

template <class F>
void SceneObject::Walk(F&& visit) {
    visit(*this);
    // Index loop: a visit may add children.
    for (size_t i = 0; i < _children.size(); ++i) {
        _children[i]->Walk(visit);
    }
}

}  // namespace host
