#pragma once

#include <cstdint>

#include "rules/ObjectTypes.h"

namespace game {

// One entry of a level's drop list in the level catalogue.
struct LevelObject {
    ObjectTypes objectType;
    int32_t weight;
};

}  // namespace game
