#pragma once

#include <glm/vec2.hpp>

#include "host/scene/Component.h"

namespace host {

template <class T>
class TypeBuilder;

// Where an element of a UiCanvas sits, in reference units, relative to its parent's rectangle
// (y up, origin at the parent's bottom left). `anchorMin` and `anchorMax` pick a point or a
// stretch of the parent (0..1 of its size); `size` is added to that stretch, so an element
// anchored to one point is exactly `size`, and one stretched over its parent with size 0 fills
// it. `pivot` (0..1 of the element) is the point placed at the anchor plus `position`, and the
// point `scale` shrinks or grows the element and its children about. An element with
// `safeArea` lays out inside its parent less the canvas's safe margins.
//
// An object under a canvas without a UiRect stands for its parent's rectangle.
class UiRect : public Component {
public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 position{0.0f, 0.0f};
    glm::vec2 size{100.0f, 100.0f};
    float scale = 1.0f;
    bool safeArea = false;

    static void Describe(TypeBuilder<UiRect>& t);
};

}  // namespace host
