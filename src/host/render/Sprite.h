#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <string>

namespace host {

// An image of the scene data: a pixel rectangle of a texture. Sprites live as long as the
// asset library that loaded them, which outlives every scene.
struct Sprite {
    std::string name;
    std::string texture;
    glm::vec4 rect{0.0f, 0.0f, 1.0f, 1.0f};  // x, y, width, height in pixels
    glm::vec2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100.0f;
};

}  // namespace host
