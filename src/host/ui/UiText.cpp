/*
 * Reads alignment names and chooses the line height that makes a block of text fit its rectangle.
 */
#include "host/ui/UiText.h"

#include <algorithm>

#include "host/data/FieldTraits.h"

namespace host {

bool ParseEnum(std::string_view name, TextAlign& value) {
    if (name == "Start") {
        value = TextAlign::Start;
    } else if (name == "Center") {
        value = TextAlign::Center;
    } else if (name == "End") {
        value = TextAlign::End;
    } else {
        // An unknown name, including one in different case, leaves `value` untouched.
        return false;
    }
    return true;
}

void UiText::Describe(TypeBuilder<UiText>& t) {
    t.Field("text", &UiText::text)
        .Field("color", &UiText::color)
        .Field("fontSize", &UiText::fontSize)
        .Field("horizontal", &UiText::horizontal)
        .Field("vertical", &UiText::vertical)
        .Field("autoShrink", &UiText::autoShrink)
        .Field("minFontSize", &UiText::minFontSize)
        .Field("shadowColor", &UiText::shadowColor)
        .Field("shadowOffset", &UiText::shadowOffset);
}

float UiText::FittedSize(glm::vec2 natural, glm::vec2 box) const {
    if (!autoShrink || natural.x <= 0 || natural.y <= 0) {
        return fontSize;
    }
    // A block 400 wide in a box 200 wide gives 0.5, so size 60 becomes 30. The 1 prevents
    // enlarging, and a box side of zero or less sets no limit.
    const float fit = std::min(
        {1.0f, box.x > 0 ? box.x / natural.x : 1.0f, box.y > 0 ? box.y / natural.y : 1.0f});
    // The inner minimum keeps the floor from enlarging small text: fontSize 12 with minFontSize 20
    // stays 12.
    return std::max(std::min(fontSize, minFontSize), fontSize * fit);
}

}  // namespace host
