#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <string>

namespace host {

// An image of the scene data: a pixel rectangle of a texture. Sprites live as long as the
// asset library that loaded them, which outlives every scene. A texture that is an SVG file is
// drawn whole into the rect's size, which is then in the user interface's reference units.
struct Sprite {
    std::string name;
    std::string texture;
    glm::vec4 rect{0.0f, 0.0f, 1.0f, 1.0f};  // x, y, width, height in pixels
    glm::vec2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100.0f;
    // Edges that keep their size when the user interface stretches the picture (left, bottom,
    // right, top, in the rect's pixels): the corners stay as drawn, the middle stretches.
    glm::vec4 border{0.0f};
};

}  // namespace host
