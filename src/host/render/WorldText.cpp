/*
 * Registers the text's settings as named fields and works out where the text falls in the picture.
 * Place projects the object's position and two points one scaled line height away, along the
 * camera's right and up, and measures their pixel distances from the centre.
 */
#include "host/render/WorldText.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "host/data/FieldTraits.h"
#include "host/scene/SceneObject.h"

namespace host {

void WorldText::Describe(TypeBuilder<WorldText>& t) {
    t.Field("text", &WorldText::text)
        .Field("color", &WorldText::color)
        .Field("lineHeight", &WorldText::lineHeight, Range::Above(0, 100))
        .Field("shadowColor", &WorldText::shadowColor);
}

WorldText::Placement WorldText::Place(const glm::mat4& viewProjection, const glm::vec3& right,
                                      const glm::vec3& up, glm::vec2 pictureSize) const {
    Placement placement;
    if (text.empty() || !(lineHeight > 0) || !(color.a > 0)) {
        return placement;
    }
    const SceneObject& o = Object();
    const glm::vec3 at = o.Position();
    const glm::vec3 scale = glm::abs(o.LossyScale());
    bool behind = false;
    auto toPicture = [&](const glm::vec3& world) {
        const glm::vec4 clip = viewProjection * glm::vec4(world, 1.0f);
        // Sticky across the three calls: one point at or behind the eye hides the text, and the
        // division by w is skipped from then on.
        behind = behind || clip.w <= 1e-6f;
        const glm::vec2 ndc = behind ? glm::vec2(0.0f) : glm::vec2(clip) / clip.w;
        return (ndc * 0.5f + 0.5f) * pictureSize;
    };
    const glm::vec2 center = toPicture(at);
    const float wide = glm::length(toPicture(at + right * (lineHeight * scale.x)) - center);
    // With lineHeight 0.5 and scale (2, 1) the offsets are 1 and 0.5 units; at 100 pixels per unit
    // that gives linePixels 50 and stretch 2.
    const float high = glm::length(toPicture(at + up * (lineHeight * scale.y)) - center);
    if (behind || !(high > 0.5f) || !(wide > 0.0f)) {
        return placement;  // behind the eye, or shrunk below a pixel
    }
    placement.visible = true;
    placement.center = center;
    placement.linePixels = high;
    placement.stretch = wide / high;
    return placement;
}

}  // namespace host
