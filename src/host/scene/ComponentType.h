#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "host/scene/Ref.h"

namespace host {

class Component;
struct Collision;
class SceneObject;
class DataReader;

// Old-to-new mapping of one instantiation, so references inside a copied template point into
// the copy rather than back into the template.
struct CloneMap {
    std::unordered_map<const SceneObject*, SceneObject*> objects;
    std::unordered_map<const Component*, Component*> components;

    template <class T>
    void Remap(Ref<T>& ref) const;
};

// A named field of a component type, loaded from scene data and remapped on instantiation.
struct FieldInfo {
    std::string name;
    std::function<void(Component&, const nlohmann::json&, DataReader&)> load;
    std::function<void(Component&, const CloneMap&)> remap;
};

// What the engine knows of a component type: its name in scene data, how to make and copy
// one, its fields, and the methods that delayed calls may name.
class ComponentType {
public:
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    std::function<std::unique_ptr<Component>(const Component&)> clone;
    // Whether the type has its own per-frame hooks; the frame skips the others.
    bool updates = true;
    bool lateUpdates = true;
    bool contacts = true;  // any of the contact hooks
    std::vector<FieldInfo> fields;
    std::map<std::string, std::function<void(Component&)>, std::less<>> methods;
    // Methods taking one integer, for scene data that binds a call with its argument.
    std::map<std::string, std::function<void(Component&, int32_t)>, std::less<>> intMethods;

    const FieldInfo* FindField(std::string_view field) const;
    const std::function<void(Component&)>* FindMethod(std::string_view method) const;
    const std::function<void(Component&, int32_t)>* FindIntMethod(std::string_view method) const;
};

template <class T>
class TypeBuilder;

namespace detail {
// The class whose Describe a type finds: its own, or an inherited one.
template <class B>
B* DescribedClass(void (*)(TypeBuilder<B>&));
}  // namespace detail

// Process-wide registry of component types, by C++ type and by scene-data name.
class TypeRegistry {
public:
    static TypeRegistry& Global();

    // The entry of T, made on first use with a factory and a copier (if T has them).
    template <class T>
    ComponentType& Ensure();

    // Names T for scene data and runs T::Describe(TypeBuilder<T>&) when T has one; a T that
    // only inherits a base's Describe gets the base's fields and methods (a Describe of T's
    // own takes them with TypeBuilder::Inherit). Registering the same type again changes
    // nothing.
    template <class T>
    ComponentType& Register(std::string_view name);

    const ComponentType* Find(std::string_view name) const;
    const ComponentType* Find(std::type_index type) const;

private:
    ComponentType& Entry(std::type_index type);

    std::unordered_map<std::type_index, std::unique_ptr<ComponentType>> _byType;
    std::map<std::string, ComponentType*, std::less<>> _byName;
    std::unordered_map<std::type_index, bool> _described;

    template <class T>
    friend class TypeBuilder;
};

template <class T>
ComponentType& TypeRegistry::Ensure() {
    ComponentType& type = Entry(typeid(T));
    // A hook T does not override is still the base's member, so its pointer has the base type.
    type.updates = !std::is_same_v<decltype(&T::OnUpdate), void (Component::*)()>;
    type.lateUpdates = !std::is_same_v<decltype(&T::OnLateUpdate), void (Component::*)()>;
    using ContactHook = void (Component::*)(const Collision&);
    type.contacts = !std::is_same_v<decltype(&T::OnContactBegin), ContactHook> ||
                    !std::is_same_v<decltype(&T::OnContactStay), ContactHook> ||
                    !std::is_same_v<decltype(&T::OnContactEnd), ContactHook>;
    if (!type.create && !type.clone) {
        if (type.name.empty()) {
            type.name = typeid(T).name();
        }
        if constexpr (std::is_default_constructible_v<T>) {
            type.create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
        }
        if constexpr (std::is_copy_constructible_v<T>) {
            type.clone = [](const Component& c) {
                return std::unique_ptr<Component>(std::make_unique<T>(static_cast<const T&>(c)));
            };
        }
    }
    return type;
}

template <class T>
ComponentType& TypeRegistry::Register(std::string_view name) {
    ComponentType& type = Ensure<T>();
    if (_described[typeid(T)]) {
        return type;
    }
    _described[typeid(T)] = true;
    type.name = std::string(name);
    _byName[type.name] = &type;
    if constexpr (requires(TypeBuilder<T> & b) { T::Describe(b); }) {
        TypeBuilder<T> builder(type);
        T::Describe(builder);
    } else if constexpr (requires { detail::DescribedClass(&T::Describe); }) {
        // A subclass without a Describe of its own answers what its base registered.
        using Base = std::remove_pointer_t<decltype(detail::DescribedClass(&T::Describe))>;
        TypeBuilder<Base> builder(type);
        Base::Describe(builder);
    }
    return type;
}

template <class T>
void CloneMap::Remap(Ref<T>& ref) const {
    const T* old = ref.Address();
    if (!old) {
        return;
    }
    if constexpr (std::is_base_of_v<SceneObject, T> || std::is_same_v<T, SceneObject>) {
        auto it = objects.find(old);
        if (it != objects.end()) {
            ref = Ref<T>(it->second);
        }
    } else {
        auto it = components.find(old);
        if (it != components.end()) {
            ref = Ref<T>(static_cast<T*>(it->second));
        }
    }
}

}  // namespace host
