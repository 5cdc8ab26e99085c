#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "rules/LevelObject.h"

namespace host {
template <class T>
class RecordBuilder;
}

namespace game {

// One level of the catalogue. Copies share the piece list.
struct LevelParameters {
    int32_t levelNumber = 0;
    int32_t toLevelEndPoints = 0;
    int32_t lifes = 0;
    float timeScale = 1.0f;
    float transporterSpeed = 1.0f;
    bool isEndless = false;
    int32_t scoreToOpen = 0;
    std::shared_ptr<std::vector<LevelObject>> objects =
        std::make_shared<std::vector<LevelObject>>();

    static void Describe(host::RecordBuilder<LevelParameters>& r);
};

}  // namespace game
