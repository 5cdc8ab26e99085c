/*
 * Blends the screen's width and height ratios to a reference resolution into one factor and, on
 * start, multiplies the object's local x scale by it, leaving y as it was.
 */
#include "presentation/ObjectAutoscaler.h"

#include <cmath>

#include "host/data/FieldTraits.h"
#include "host/scene/Scene.h"

namespace game {

void ObjectAutoscaler::Describe(host::TypeBuilder<ObjectAutoscaler>& t) {
    t.Field("originScreenHeight", &ObjectAutoscaler::originScreenHeight)
        .Field("originScreenWidth", &ObjectAutoscaler::originScreenWidth)
        .Field("scaleType", &ObjectAutoscaler::scaleType);
}

// The exponents add up to 1: match 0 uses the width ratio alone, match 1 the height ratio alone.
// The reference sides must not be 0.
float ObjectAutoscaler::GetScale(int32_t width, int32_t height, glm::vec2 scalerReferenceResolution,
                                 float scalerMatchWidthOrHeight) {
    const float widthRatio = static_cast<float>(width) / scalerReferenceResolution.x;
    const float heightRatio = static_cast<float>(height) / scalerReferenceResolution.y;
    return std::pow(widthRatio, 1.0f - scalerMatchWidthOrHeight) *
           std::pow(heightRatio, scalerMatchWidthOrHeight);
}

void ObjectAutoscaler::OnStart() {
    if (scaleType != AutoscaleTypes::Width) {
        return;
    }
    if (originScreenWidth <= 0 || originScreenHeight <= 0) {
        return;  // no reference resolution: the factor would be infinite or undefined
    }
    const glm::ivec2 screen = Scene().ScreenSize();
    // Match 0.5 weighs both ratios equally: 2880 by 1280 against 720 by 1280 gives 4 and 1, so f
    // is 2.
    const float f = GetScale(
        screen.x, screen.y,
        {static_cast<float>(originScreenWidth), static_cast<float>(originScreenHeight)}, 0.5f);
    const glm::vec3 scale = Object().LocalScale();
    // z becomes 0 (flat scenery only).
    Object().SetLocalScale({f * scale.x, scale.y, 0.0f});
}

}  // namespace game
