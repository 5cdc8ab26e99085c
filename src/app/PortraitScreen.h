#pragma once

#include <glm/vec2.hpp>

namespace app {

// The playfield is laid out for phones held upright. A window whose first shape is anything
// else (a window manager that maximises it, a tablet on its side) gets the largest rectangle
// of a phone's proportions inside it, and the picture keeps that shape, letterboxed.
inline constexpr float kNarrowestAspect = 9.0f / 21.0f;  // width over height
inline constexpr float kWidestAspect = 9.0f / 16.0f;

// The game's screen in pixels for a drawable of this size: the drawable itself when its
// proportions lie in the range above, else the largest rectangle inside it that does.
glm::ivec2 PortraitScreen(glm::ivec2 drawable);

}  // namespace app
