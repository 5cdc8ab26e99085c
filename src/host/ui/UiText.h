#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <string_view>

#include "host/scene/Component.h"

namespace host {

template <class T>
class TypeBuilder;

enum class TextAlign { Start, Center, End };
bool ParseEnum(std::string_view name, TextAlign& value);

// Text inside its UiRect, in the user interface's font: lines split at '\n', placed by
// `horizontal` (Start: left) and `vertical` (Start: bottom) alignment. `fontSize` is the line
// height in reference units; with `autoShrink`, text that would not fit its rectangle is drawn
// smaller, down to `minFontSize`. A soft drop shadow (alpha 0 for none) keeps light text
// readable over light backgrounds.
class UiText : public Component {
public:
    std::string text;
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    float fontSize = 60.0f;
    TextAlign horizontal = TextAlign::Center;
    TextAlign vertical = TextAlign::Center;
    bool autoShrink = true;
    float minFontSize = 20.0f;
    glm::vec4 shadowColor{0.0f, 0.0f, 0.0f, 0.0f};
    glm::vec2 shadowOffset{0.0f, -4.0f};  // reference units

    static void Describe(TypeBuilder<UiText>& t);

    const std::string& Text() const { return text; }
    void SetText(std::string value) { text = std::move(value); }

    // The line height to draw at, in reference units, for a block of `natural` size (at
    // fontSize) in a rectangle of `box`: fontSize, or less when autoShrink must make it fit.
    float FittedSize(glm::vec2 natural, glm::vec2 box) const;
};

}  // namespace host
