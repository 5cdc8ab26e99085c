// Reads a value into a registered scene-data field, as the scene loader does.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/data/AssetLibrary.h"
#include "host/data/DataReader.h"
#include "host/scene/Component.h"
#include "host/scene/ComponentType.h"

namespace host::testing {

inline void LoadField(Component& component, std::string_view field, const nlohmann::json& value,
                      AssetLibrary& assets) {
    const FieldInfo* info = component.Type().FindField(field);
    if (info == nullptr) {
        throw std::logic_error("no field " + std::string(field));
    }
    DataReader reader("test", assets);
    info->load(component, value, reader);
    reader.ResolveDeferred();
}

}  // namespace host::testing
