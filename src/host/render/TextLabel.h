#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <string>

#include "host/scene/Component.h"

namespace host {

template <class T>
class TypeBuilder;

// A line (or lines, split at '\n') of screen-space text, drawn over everything, centred on
// `anchor` (0..1 of the picture from its bottom left). Text wider than the picture's safe
// width is drawn smaller, so no line runs off a narrow screen; a soft drop shadow keeps light
// text readable over light scenery.
class TextLabel : public Component {
public:
    // The height of a line at a picture 1170 pixels high; taller pictures scale it up.
    static constexpr float kReferenceScreenHeight = 1170.0f;
    // The share of the picture's width a block of text may take.
    static constexpr float kMaxWidthShare = 0.92f;
    // The shadow's offset, down and to the right, as a share of the line height.
    static constexpr float kShadowOffset = 0.06f;

    std::string text;
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    float fontSize = 48.0f;
    glm::vec2 anchor{0.5f, 0.5f};
    glm::vec4 shadowColor{0.05f, 0.1f, 0.2f, 0.55f};  // alpha 0: no shadow

    static void Describe(TypeBuilder<TextLabel>& t);

    const std::string& Text() const { return text; }
    void SetText(std::string value) { text = std::move(value); }
};

}  // namespace host
