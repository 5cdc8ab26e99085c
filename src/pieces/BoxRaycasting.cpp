/*
 * Pairs each of eight marker objects with a fixed direction and, while switched on, submits one
 * debug line per marker on every update. Positions are read anew each time, so the lines follow
 * the markers.
 */
#include "pieces/BoxRaycasting.h"

#include <array>
#include <glm/vec4.hpp>
#include <utility>

#include "host/data/FieldTraits.h"
#include "host/render/DebugLines.h"

namespace game {

void BoxRaycasting::Describe(host::TypeBuilder<BoxRaycasting>& t) {
    t.Field("showRays", &BoxRaycasting::showRays)
        .Field("rayDistance", &BoxRaycasting::rayDistance, host::Range::Within(100))
        .Field("bottomLeft", &BoxRaycasting::bottomLeft)
        .Field("bottomRight", &BoxRaycasting::bottomRight)
        .Field("leftTop", &BoxRaycasting::leftTop)
        .Field("leftBottom", &BoxRaycasting::leftBottom)
        .Field("rightTop", &BoxRaycasting::rightTop)
        .Field("rightBottom", &BoxRaycasting::rightBottom)
        .Field("topLeft", &BoxRaycasting::topLeft)
        .Field("topRight", &BoxRaycasting::topRight);
}

void BoxRaycasting::OnUpdate() {
    if (!showRays) {
        return;
    }
    // These are world axes: if the body rotates, the start points move with their markers but the
    // directions do not turn.
    const glm::vec3 down{0.0f, -1.0f, 0.0f};
    const glm::vec3 up{0.0f, 1.0f, 0.0f};
    const glm::vec3 left{-1.0f, 0.0f, 0.0f};
    const glm::vec3 right{1.0f, 0.0f, 0.0f};
    // Holds pointers to the member references, so the table copies none of them.
    const std::array<std::pair<const host::Ref<host::SceneObject>*, glm::vec3>, 8> rays{{
        {&bottomLeft, down},
        {&bottomRight, down},
        {&topLeft, up},
        {&topRight, up},
        {&leftTop, left},
        {&leftBottom, left},
        {&rightTop, right},
        {&rightBottom, right},
    }};
    const glm::vec4 red{1.0f, 0.0f, 0.0f, 1.0f};
    for (const auto& [marker, direction] : rays) {
        // A marker that is unset or no longer resolves is skipped, and the others are still drawn.
        if (const host::SceneObject* from = marker->Get()) {
            const glm::vec3 start = from->Position();
            // The directions have length 1, so rayDistance is the line's length: from (2, 3, 0)
            // downward with 1.5 it ends at (2, 1.5, 0).
            host::DebugLines::Add(start, start + direction * rayDistance, red);
        }
    }
}

}  // namespace game
