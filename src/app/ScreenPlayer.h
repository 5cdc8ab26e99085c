#pragma once

#include <cstdint>
#include <optional>

#include <glm/vec2.hpp>

#include "host/scene/Scene.h"

namespace app {

// The automatic player between levels: which button of the screen that is up it presses, as a
// player would. On the level end it goes on to the next level; after a game over it goes back
// to the level choice; there it starts the lowest open level not yet passed, and once every
// open level is passed, the open endless levels in turn (or, with none open yet, the highest
// open level again, for the points that open more).
class ScreenPlayer {
public:
    // Where to press on the current screen (screen pixels), or nullopt when it has no button
    // to press for now.
    std::optional<glm::vec2> Choose(host::Scene& scene);

private:
    int32_t _lastEndless = 0;  // the endless level started last from the level choice
};

}  // namespace app
