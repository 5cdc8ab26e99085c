#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <string>

#include "host/scene/Component.h"

namespace host {

template <class T>
class TypeBuilder;

// A line (or lines, split at '\n') of screen-space text, drawn over everything, centred on
// `anchor` (0..1 of the picture from its bottom left).
class TextLabel : public Component {
public:
    // The height of a line at a picture 1170 pixels high; taller pictures scale it up.
    static constexpr float kReferenceScreenHeight = 1170.0f;

    std::string text;
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    float fontSize = 48.0f;
    glm::vec2 anchor{0.5f, 0.5f};

    static void Describe(TypeBuilder<TextLabel>& t);

    const std::string& Text() const { return text; }
    void SetText(std::string value) { text = std::move(value); }
};

}  // namespace host
