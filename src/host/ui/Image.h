#pragma once

#include <glm/vec4.hpp>

#include "host/scene/Component.h"

namespace host {

template <class T>
class TypeBuilder;
struct Sprite;

// A picture filling its UiRect, tinted by `color`; without a sprite, a plain rectangle of that
// colour with corners rounded by `cornerRadius` (reference units) and edges blurred over
// `softness` (a soft shadow). `bottomTint` multiplies the colour toward the bottom edge, a
// vertical gradient. With `fillHorizontal` only the left `FillAmount()` of it is drawn (a
// progress bar). `blocksTouches` makes it take the touches that land on it, so they reach
// nothing under it, the game included.
class Image : public Component {
public:
    const Sprite* sprite = nullptr;
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    glm::vec4 bottomTint{1.0f, 1.0f, 1.0f, 1.0f};
    float cornerRadius = 0.0f;
    float softness = 0.0f;
    bool fillHorizontal = false;
    float fillAmount = 1.0f;
    bool blocksTouches = false;

    static void Describe(TypeBuilder<Image>& t);

    const Sprite* GetSprite() const { return sprite; }
    void SetSprite(const Sprite* value) { sprite = value; }
    const glm::vec4& Color() const { return color; }
    void SetColor(const glm::vec4& value) { color = value; }

    // Always within 0..1; NaN reads 0.
    float FillAmount() const { return Clamp01(fillAmount); }
    void SetFillAmount(float value) { fillAmount = Clamp01(value); }

    static float Clamp01(float value) {
        return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;  // NaN compares false: 0
    }
};

}  // namespace host
