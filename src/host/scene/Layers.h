#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// Layer names: "Default" is 0; each new name takes the next free number (below 32). Physics
// filters collisions and queries by layer bits (1 << layer).
class Layers {
public:
    static int NameToLayer(std::string_view name);  // -1 when there is no room
    static std::string LayerToName(int layer);
    static uint32_t Mask(int layer) { return layer >= 0 && layer < 32 ? 1u << layer : 0u; }
    static constexpr uint32_t kAll = 0xffffffffu;
};

}  // namespace host
