#pragma once

#include <cstdint>

#include "rules/ObjectTypes.h"

namespace host {
template <class T>
class RecordBuilder;
}

namespace game {

// One entry of a level's drop list in the level catalogue.
struct LevelObject {
    ObjectTypes objectType = ObjectTypes::BankIron;
    int32_t chance = 0;

    static void Describe(host::RecordBuilder<LevelObject>& r);
};

}  // namespace game
