/*
 * Hands out layer numbers by name from one program-wide list, in which a name's index is its
 * number and entries are only added.
 */
#include "host/scene/Layers.h"

#include <algorithm>
#include <vector>

namespace host {

namespace {
std::vector<std::string>& LayerNames() {
    static std::vector<std::string> names{"Default"};
    return names;
}
}  // namespace

// Looking up an unknown name registers it: the first new one gets 1, and once 32 names exist a
// further one gets -1.
int Layers::NameToLayer(std::string_view name) {
    auto& names = LayerNames();
    auto it = std::find(names.begin(), names.end(), name);
    if (it != names.end()) {
        return static_cast<int>(it - names.begin());
    }
    if (names.size() >= 32) {
        return -1;
    }
    names.emplace_back(name);
    return static_cast<int>(names.size() - 1);
}

std::string Layers::LayerToName(int layer) {
    auto& names = LayerNames();
    return layer >= 0 && static_cast<size_t>(layer) < names.size()
               ? names[static_cast<size_t>(layer)]
               : std::string();
}

}  // namespace host
