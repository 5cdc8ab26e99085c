/*
 * Takes trees of objects through creation, per-frame calls and destruction. A new tree is first
 * attached, which lists its components for the frame loop, and then activated, which calls the
 * create and enable hooks and queues the start hook for RunFrame. Destroy only marks and queues;
 * DestroyPending later runs the closing hooks, cuts the handles, purges the lists of raw pointers
 * and frees the memory, in that order. Hooks may create, switch or destroy objects while a loop
 * runs, so the activation and update loops go by index and flags are set before the hook they
 * stand for.
 */
#include "host/scene/Scene.h"

#include <algorithm>
#include <stdexcept>

#include "host/Log.h"
#include "host/physics/PhysicsWorld.h"
#include "host/render/Camera.h"
#include "host/scene/ComponentType.h"
#include "host/tween/Tweens.h"
#include "host/ui/UiSystem.h"

namespace host {

namespace {
// At a step of 0.02 s, for example, thirty steps cover 0.6 s of game time.
constexpr int kMaxPhysicsStepsPerFrame = 30;

const char* Describe(const Component& c) {
    return c.Type().name.c_str();
}
}  // namespace

Scene::Scene()
    : _ui(std::make_unique<UiSystem>()),
      _tweens(std::make_unique<host::Tweens>(_time)),
      _physics(std::make_unique<PhysicsWorld>(*this)) {
    // Passes run in the order they were added, so the UI comes before the tweens.
    AddFramePass(_ui.get());
    AddFramePass(_tweens.get());
}

// The closing hooks run first, while the physics world and the other services still exist.
Scene::~Scene() {
    DestroyAll();
    _physics.reset();
}

SceneObject& Scene::CreateObject(std::string name, SceneObject* parent) {
    return Adopt(std::make_unique<SceneObject>(std::move(name)), parent);
}

void Scene::Attach(SceneObject& root) {
    root.Walk([&](SceneObject& o) {
        o._scene = this;
        for (auto& c : o._components) {
            RegisterComponent(*c);
        }
    });
}

void Scene::RegisterComponent(Component& component) {
    _live.push_back(&component);
    if (component._type->updates) {
        _updaters.push_back(&component);
    }
    if (component._type->lateUpdates) {
        _lateUpdaters.push_back(&component);
    }
}

SceneObject& Scene::Adopt(std::unique_ptr<SceneObject> root, SceneObject* parent) {
    SceneObject& ref = *root;
    if (parent) {
        root->_parent = parent;
        parent->_children.push_back(std::move(root));
    } else {
        _roots.push_back(std::move(root));
    }
    Attach(ref);
    BringToLife(ref);
    return ref;
}

// All trees are attached before one is activated, so a create hook in the first can already Find
// an object in the last.
void Scene::AdoptAll(std::vector<std::unique_ptr<SceneObject>> roots) {
    std::vector<SceneObject*> added;
    for (auto& root : roots) {
        added.push_back(root.get());
        _roots.push_back(std::move(root));
        Attach(*added.back());
    }
    for (SceneObject* root : added) {
        if (root->IsAlive()) {
            BringToLife(*root);
        }
    }
}

void Scene::BringToLife(SceneObject& root) {
    if (root.ActiveInHierarchy()) {
        Activate(root);
    }
}

// A component added by a hook during the loop was already enabled by AddComponent; when the loop
// reaches it, its flags make the second CreateAndEnable do nothing.
void Scene::Activate(SceneObject& object) {
    // Components first, then children in order; a child that is itself inactive waits.
    for (size_t i = 0; i < object._components.size(); ++i) {
        Component& c = *object._components[i];
        if (!object.ActiveInHierarchy()) {
            return;  // a call switched the object off again
        }
        CreateAndEnable(c);
    }
    for (size_t i = 0; i < object._children.size(); ++i) {
        SceneObject& child = *object._children[i];
        if (child._active) {
            Activate(child);
        }
    }
}

void Scene::Deactivate(SceneObject& object) {
    for (size_t i = 0; i < object._components.size(); ++i) {
        Component& c = *object._components[i];
        if (c._enabledCalled) {
            DisableComponent(c);
        }
        // Also reached for components that were not enabled. DisableComponent does not stop this
        // work itself.
        _scheduler.StopOwnedBy(c);
    }
    for (size_t i = 0; i < object._children.size(); ++i) {
        SceneObject& child = *object._children[i];
        if (child._active) {
            Deactivate(child);
        }
    }
}

void Scene::CreateAndEnable(Component& c) {
    if (!c._created) {
        c._created = true;
        GuardedCall(Describe(c), [&] { c.OnCreate(); });
    }
    // Tested after OnCreate, which may have disabled the component or switched off its object.
    // _ending keeps hooks from enabling a member of a dying set again.
    if (c._enabled && !c._enabledCalled && !c._ending && c._object->ActiveInHierarchy() &&
        c._life->alive) {
        EnableComponent(c);
    }
}

// The start is queued even if OnEnable switches the component off again; RunPendingStarts then
// holds it back.
void Scene::EnableComponent(Component& c) {
    c._enabledCalled = true;
    GuardedCall(Describe(c), [&] { c.OnEnable(); });
    QueueStart(c);
}

void Scene::DisableComponent(Component& c) {
    if (!c._enabledCalled) {
        return;
    }
    c._enabledCalled = false;
    GuardedCall(Describe(c), [&] { c.OnDisable(); });
}

// A started component is not queued again, so switching it off and on repeats OnEnable but not
// OnStart.
void Scene::QueueStart(Component& c) {
    if (!c._started && !c._startQueued) {
        c._startQueued = true;
        _pendingStarts.push_back(&c);
    }
}

void Scene::RunPendingStarts() {
    // Starts queued while this runs (objects created by a start) run in this pass too.
    std::vector<Component*> waiting;
    for (size_t i = 0; i < _pendingStarts.size(); ++i) {
        Component* c = _pendingStarts[i];
        if (!c) {
            continue;  // destroyed before its first frame
        }
        // Kept for a later frame with _startQueued still set, so becoming active again adds no
        // second entry.
        if (!c->IsActiveAndEnabled()) {
            waiting.push_back(c);
            continue;
        }
        c->_started = true;
        c->_startQueued = false;
        GuardedCall(Describe(*c), [&] { c->OnStart(); });
    }
    _pendingStarts = std::move(waiting);
    for (Component* c : _pendingStarts) {
        c->_startQueued = true;
    }
}

// Hooks may lengthen the list and reallocate it, so it is read by index up to the count taken at
// the start.
void Scene::RunUpdates(bool late) {
    const std::vector<Component*>& list = late ? _lateUpdaters : _updaters;
    const size_t count = list.size();  // components added meanwhile have not started
    for (size_t i = 0; i < count; ++i) {
        Component* c = list[i];
        if (!c->_started || !c->_enabled || !c->_object->ActiveInHierarchy()) {
            continue;
        }
        if (late) {
            GuardedCall(Describe(*c), [&] { c->OnLateUpdate(); });
        } else {
            GuardedCall(Describe(*c), [&] { c->OnUpdate(); });
        }
    }
}

void Scene::RunFrame(float realFrameTime) {
    _scheduler.BeginFrame();
    _input.BeginFrame();
    // Negative frame times count as 0 and long ones are cut. Only deltaTime and time carry the
    // time scale, so at scale 0 the game clock stands still while the unscaled one goes on.
    const float unscaled = std::clamp(realFrameTime, 0.0f, host::Time::kMaxFrameTime);
    _time.unscaledDeltaTime = unscaled;
    _time.deltaTime = unscaled * _time.timeScale;
    _time.unscaledTime += unscaled;
    _time.time += _time.deltaTime;
    _ui->HandleTouches(*this);

    RunPendingStarts();

    // Turns uneven frame times into whole steps: with a step of 0.02, a frame of 0.05 runs two and
    // leaves 0.01 for the next frame.
    _physicsAccumulator += _time.deltaTime;
    int steps = 0;
    const double fixed = _time.fixedDeltaTime;
    // The tolerance accepts a sum that rounding left just under a full step; the subtraction can
    // then dip below zero, which is set back to 0.
    while (_physicsAccumulator + 1e-6 >= fixed && steps < kMaxPhysicsStepsPerFrame) {
        _physicsAccumulator -= fixed;
        if (_physicsAccumulator < 0) {
            _physicsAccumulator = 0;
        }
        ++_time.physicsSteps;
        ++steps;
        if (_stepper) {
            _stepper->Step(_time.fixedDeltaTime);
        }
        _scheduler.ResumePhysicsStep(_time.fixedDeltaTime);
    }
    if (steps == kMaxPhysicsStepsPerFrame) {
        _physicsAccumulator = 0;  // drop the backlog rather than spiral
    }
    // The share of the next step already covered: 0.01 left of a 0.02 step gives 0.5.
    _time.stepFraction =
        fixed > 0 ? std::clamp(static_cast<float>(_physicsAccumulator / fixed), 0.0f, 1.0f) : 0;

    RunUpdates(false);
    _scheduler.RunDueInvokes();
    // Erasing moves the next entry to index i, so i advances only when nothing was erased. Due
    // objects are just queued here and go in DestroyPending below.
    for (size_t i = 0; i < _delayedDestroys.size();) {
        if (_delayedDestroys[i].first <= _time.time) {
            if (SceneObject* o = _delayedDestroys[i].second.Get()) {
                Destroy(*o);
            }
            _delayedDestroys.erase(_delayedDestroys.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    _scheduler.ResumeTimed();
    RunUpdates(true);
    for (size_t i = 0; i < _framePasses.size(); ++i) {
        _framePasses[i]->Run(*this);
    }
    _scheduler.ResumeEndOfFrame();
    // Runs after the end-of-frame routines, so an object passed to Destroy during the frame can
    // still be used up to here.
    DestroyPending();
    _scheduler.DropDead();
    if (_pendingLoad >= 0) {
        const int index = _pendingLoad;
        // Cleared before the load, so a LoadScene called by a hook during it is kept for the end
        // of the next frame.
        _pendingLoad = -1;
        DestroyAll();
        if (_sceneSource) {
            std::vector<std::unique_ptr<SceneObject>> roots;
            GuardedCall("scene load", [&] { roots = _sceneSource(index); });
            AdoptAll(std::move(roots));
        }
    }
    ++_time.frameCount;
    if (_endOfFrameHook) {
        _endOfFrameHook();
    }
}

// Objects of another scene, or of none, are ignored, and the flag keeps a second call from
// queueing the object twice.
void Scene::Destroy(SceneObject& object) {
    if (object._scene != this || object._destroyPending) {
        return;
    }
    object._destroyPending = true;
    _destroyObjects.emplace_back(&object);
}

// The delay counts scaled game time, so it stretches when the time scale drops. The handle allows
// for the object being gone before it is due.
void Scene::Destroy(SceneObject& object, float delaySeconds) {
    _delayedDestroys.emplace_back(_time.time + std::max(0.0f, delaySeconds), Ref(&object));
}

void Scene::Destroy(Component& component) {
    if (component._destroyPending || !component._object || component._object->_scene != this) {
        return;
    }
    component._destroyPending = true;
    _destroyComponents.emplace_back(&component);
}

// OnDestroy goes only to components that had OnCreate, so one that was never active ends without
// it.
void Scene::FinishComponent(Component& c) {
    if (c._enabledCalled) {
        DisableComponent(c);
    }
    if (c._created) {
        GuardedCall(Describe(c), [&] { c.OnDestroy(); });
    }
    _scheduler.StopOwnedBy(c);
}

void Scene::FinishObject(SceneObject& object) {
    object.Walk([&](SceneObject& o) {
        for (size_t i = 0; i < o._components.size(); ++i) {
            FinishComponent(*o._components[i]);
        }
    });
}

// Repeats until both queues stay empty, because closing hooks may call Destroy again. Each round
// takes the queues away first, so such calls wait for the next round. If they name something that
// went in this round, its handle is null by then and it is skipped.
void Scene::DestroyPending() {
    while (!_destroyObjects.empty() || !_destroyComponents.empty()) {
        auto objects = std::move(_destroyObjects);
        auto components = std::move(_destroyComponents);
        _destroyObjects.clear();
        _destroyComponents.clear();

        // Only the top of each destroyed subtree is handled; the rest goes with it.
        std::vector<SceneObject*> tops;
        for (auto& ref : objects) {
            SceneObject* o = ref.Get();
            if (!o) {
                continue;
            }
            // If A and its child B are both marked, only A becomes a top; B ends with A's subtree,
            // so its hooks run once.
            bool underAnother = false;
            for (SceneObject* p = o->_parent; p; p = p->_parent) {
                underAnother = underAnother || p->_destroyPending;
            }
            if (!underAnother) {
                tops.push_back(o);
            }
        }
        std::vector<Component*> lone;
        // A component whose object or an ancestor of it goes too ends with that subtree.
        auto goesWithObject = [](const Component& c) {
            for (const SceneObject* o = c._object; o; o = o->_parent) {
                if (o->_destroyPending) {
                    return true;
                }
            }
            return false;
        };
        for (auto& ref : components) {
            if (Component* c = ref.Get(); c && !goesWithObject(*c)) {
                lone.push_back(c);
            }
        }

        // Everything that goes is marked before any of it hears of it, so no hook of the
        // dying set (a collider leaving its body, say) sees a sibling as still active.
        for (SceneObject* o : tops) {
            o->Walk([](SceneObject& d) {
                for (auto& c : d._components) {
                    c->_ending = true;
                }
            });
        }
        for (Component* c : lone) {
            c->_ending = true;
        }
        // Hooks run while the handles still work, so they can reach other members of the dying
        // set.
        for (SceneObject* o : tops) {
            FinishObject(*o);
        }
        for (Component* c : lone) {
            FinishComponent(*c);
        }

        // From here on every handle to them is null.
        for (SceneObject* o : tops) {
            o->Walk([](SceneObject& d) {
                d._life->alive = false;
                for (auto& c : d._components) {
                    c->_life->alive = false;
                }
            });
        }
        for (Component* c : lone) {
            c->_life->alive = false;
        }
        // The purge reads the liveness flag through raw pointers, so it must come before the
        // components are freed below.
        const auto gone = [](Component* c) { return !c->_life->alive; };
        std::erase_if(_live, gone);
        std::erase_if(_updaters, gone);
        std::erase_if(_lateUpdaters, gone);
        for (Component*& c : _pendingStarts) {
            if (c && !c->_life->alive) {
                c = nullptr;
            }
        }
        std::erase(_pendingStarts, nullptr);

        for (Component* c : lone) {
            c->_object->EraseComponent(*c);
        }
        // A top hangs in its parent's child list or among the roots; erasing that pointer frees
        // the whole subtree.
        for (SceneObject* o : tops) {
            auto& owner = o->_parent ? o->_parent->_children : _roots;
            std::erase_if(owner,
                          [&](const std::unique_ptr<SceneObject>& p) { return p.get() == o; });
        }
    }
}

// Destroy only marks, so _roots does not change under the loop. The objects then go within this
// call, not at the end of the frame.
void Scene::DestroyAll() {
    for (auto& root : _roots) {
        Destroy(*root);
    }
    DestroyPending();
    _scheduler.DropDead();
}

// "Level/Door/Knob" takes the root Level and passes "Door/Knob" to FindChild. Only the first live
// root of that name is tried, and inactive objects are found too.
SceneObject* Scene::Find(std::string_view path) const {
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (const auto& root : _roots) {
        if (root->_name == first && root->IsAlive()) {
            return slash == std::string_view::npos ? root.get()
                                                   : root->FindChild(path.substr(slash + 1));
        }
    }
    return nullptr;
}

// The visitor cannot end the walk, so the !found test keeps the first match. Unlike Find, this
// passes over inactive objects.
SceneObject* Scene::FindWithTag(std::string_view tag) const {
    SceneObject* found = nullptr;
    for (const auto& root : _roots) {
        root->Walk([&](SceneObject& o) {
            if (!found && o.CompareTag(tag) && o.ActiveInHierarchy()) {
                found = &o;
            }
        });
        if (found) {
            break;
        }
    }
    return found;
}

// Builds the copy outside the scene without running scene hooks. The recursion shares one map from
// originals to copies, which ends up covering the whole tree. When a component cannot be copied,
// the exception releases the partial copy and the scene is unchanged.
std::unique_ptr<SceneObject> Scene::Clone(const SceneObject& original, CloneMap& map) const {
    auto copy = std::make_unique<SceneObject>(original._name);
    copy->_tag = original._tag;
    copy->_layer = original._layer;
    copy->_active = original._active;
    copy->_localPosition = original._localPosition;
    copy->_localRotation = original._localRotation;
    copy->_localScale = original._localScale;
    map.objects[&original] = copy.get();
    for (const auto& c : original._components) {
        if (!c->_type || !c->_type->clone) {
            throw std::invalid_argument("component " + (c->_type ? c->_type->name : "?") +
                                        " cannot be copied");
        }
        std::unique_ptr<Component> cc = c->_type->clone(*c);
        cc->_type = c->_type;
        cc->_object = copy.get();
        map.components[c.get()] = cc.get();
        copy->PushComponent(std::move(cc));
    }
    for (const auto& child : original._children) {
        auto childCopy = Clone(*child, map);
        childCopy->_parent = copy.get();
        copy->_children.push_back(std::move(childCopy));
    }
    return copy;
}

SceneObject& Scene::Instantiate(const SceneObject& original, const glm::vec3& position,
                                const glm::quat& rotation, SceneObject* parent) {
    CloneMap map;
    std::unique_ptr<SceneObject> copy = Clone(original, map);
    // Waits until the whole tree is copied, as a field may refer to something cloned later than
    // its holder.
    for (auto& [from, to] : map.components) {
        for (const FieldInfo& field : to->_type->fields) {
            if (field.remap) {
                field.remap(*to, map);
            }
        }
    }
    // Place it before it comes to life, so its "created" calls see where it is.
    if (parent) {
        copy->_parent = parent;
        // Turns the world pose into the parent's space: under an unrotated parent at x = 10 with
        // scale 2, x = 14 becomes local 2. The template's local scale is kept.
        copy->_localPosition = parent->InverseTransformPoint(position);
        copy->_localRotation = glm::inverse(parent->Rotation()) * rotation;
        copy->_parent = nullptr;
    } else {
        copy->_localPosition = position;
        copy->_localRotation = rotation;
    }
    return Adopt(std::move(copy), parent);
}

// An enabled camera tagged MainCamera wins, otherwise the first enabled one in the list; with none
// enabled the result is null.
Camera* Scene::MainCamera() const {
    Camera* first = nullptr;
    for (Camera* cam : _cameras) {
        if (!cam->IsActiveAndEnabled()) {
            continue;
        }
        if (cam->Object().CompareTag("MainCamera")) {
            return cam;
        }
        first = first ? first : cam;
    }
    return first;
}

// Observers are not owned, so each must be removed before it is deleted.
void Scene::AddTransformObserver(TransformObserver* observer) {
    _transformObservers.push_back(observer);
}

void Scene::RemoveTransformObserver(TransformObserver* observer) {
    std::erase(_transformObservers, observer);
}

void Scene::AddFramePass(FramePass* pass) {
    _framePasses.push_back(pass);
}

void Scene::RemoveFramePass(FramePass* pass) {
    std::erase(_framePasses, pass);
}

// Only the object written to is reported, though its descendants move in the world with it.
void Scene::NotifyTransformChanged(SceneObject& object) {
    for (size_t i = 0; i < _transformObservers.size(); ++i) {
        _transformObservers[i]->OnTransformChanged(object);
    }
}

}  // namespace host
