/*
 * Works out how many screen pixels one reference unit takes. ScaleFor does the arithmetic for one
 * canvas, and FirstScale picks a canvas from a set of objects and passes the question on to it.
 */
#include "host/ui/UiCanvas.h"

#include <algorithm>
#include <cmath>

#include "host/data/FieldTraits.h"

namespace host {

void UiCanvas::Describe(TypeBuilder<UiCanvas>& t) {
    t.Field("referenceResolution", &UiCanvas::referenceResolution)
        .Field("matchWidthOrHeight", &UiCanvas::matchWidthOrHeight)
        .Field("safeMargins", &UiCanvas::safeMargins)
        .Field("sortingOrder", &UiCanvas::sortingOrder);
}

float UiCanvas::ScaleFor(glm::ivec2 screen) const {
    // The negated comparisons also catch a NaN resolution, which would slip past a plain `<= 0`
    // and reach the logarithm.
    if (screen.x <= 0 || screen.y <= 0 || !(referenceResolution.x > 0) ||
        !(referenceResolution.y > 0)) {
        return 1.0f;
    }
    // Blended in log space, so halfway between a scale of 2 and one of 0.5 is 1.
    const float byWidth = std::log(static_cast<float>(screen.x) / referenceResolution.x);
    const float byHeight = std::log(static_cast<float>(screen.y) / referenceResolution.y);
    const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // With a 1080 by 2340 reference and a 540 by 2340 screen, match 0 gives 0.5, match 1 gives 1
    // and match 0.5 about 0.71.
    return std::exp(byWidth + (byHeight - byWidth) * match);
}

float UiCanvas::FirstScale(const std::vector<std::unique_ptr<SceneObject>>& roots,
                           glm::ivec2 screen) {
    const UiCanvas* first = nullptr;
    for (const auto& root : roots) {
        for (const UiCanvas* canvas : root->GetComponentsInChildren<UiCanvas>()) {
            // Strictly less, so among equal orders the first one found stays.
            if (!first || canvas->sortingOrder < first->sortingOrder) {
                first = canvas;
            }
        }
    }
    return first ? first->ScaleFor(screen) : 0.0f;
}

}  // namespace host
