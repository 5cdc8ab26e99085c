#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "host/scene/Component.h"

namespace host {

template <class T>
class TypeBuilder;
struct Sprite;

// A flat image in its object's x-y plane, drawn after the lit meshes with alpha blending,
// lower sortingOrder first. Tinted by `color`; without an image file it is a plain quad of
// that colour.
class SpriteRenderer : public Component {
public:
    const Sprite* sprite = nullptr;
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    glm::vec2 size{0.0f, 0.0f};  // world units; 0 takes the sprite's pixels / pixelsPerUnit
    int sortingOrder = 0;
    // Drawn as a disc (an ellipse for an oblong size) filling the rectangle, with a smooth
    // rim: clouds and blobs without an image.
    bool round = false;

    static void Describe(TypeBuilder<SpriteRenderer>& t);

    const glm::vec4& Color() const { return color; }
    void SetColor(const glm::vec4& c) { color = c; }
    // The drawn size in the object's units (before its scale); zero without sprite or size.
    glm::vec2 DrawSize() const;
};

}  // namespace host
