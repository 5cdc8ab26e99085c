/*
 * Looks up what is registered about component types: fields and methods by name within a type, and
 * types by C++ type or scene-data name. The Find calls give null when nothing matches, while Entry
 * makes what it does not find.
 */
#include "host/scene/ComponentType.h"

namespace host {

const FieldInfo* ComponentType::FindField(std::string_view field) const {
    for (const auto& f : fields) {
        if (f.name == field) {
            return &f;
        }
    }
    return nullptr;
}

const std::function<void(Component&)>* ComponentType::FindMethod(std::string_view method) const {
    auto it = methods.find(method);
    return it == methods.end() ? nullptr : &it->second;
}

const std::function<void(Component&, int32_t)>* ComponentType::FindIntMethod(
    std::string_view method) const {
    auto it = intMethods.find(method);
    return it == intMethods.end() ? nullptr : &it->second;
}

TypeRegistry& TypeRegistry::Global() {
    static TypeRegistry registry;
    return registry;
}

ComponentType& TypeRegistry::Entry(std::type_index type) {
    // Entries live behind unique_ptr, so their addresses hold when the map grows; _byName keeps
    // plain pointers to them.
    auto& slot = _byType[type];
    if (!slot) {
        slot = std::make_unique<ComponentType>();
    }
    return *slot;
}

const ComponentType* TypeRegistry::Find(std::string_view name) const {
    auto it = _byName.find(name);
    return it == _byName.end() ? nullptr : it->second;
}

const ComponentType* TypeRegistry::Find(std::type_index type) const {
    auto it = _byType.find(type);
    return it == _byType.end() ? nullptr : it->second.get();
}

}  // namespace host
