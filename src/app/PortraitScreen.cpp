#include "app/PortraitScreen.h"

#include <algorithm>

#include "host/render/Renderer.h"

namespace app {

// An empty drawable is returned as it is, which also avoids dividing by zero.
glm::ivec2 PortraitScreen(glm::ivec2 drawable) {
    if (drawable.x <= 0 || drawable.y <= 0) {
        return drawable;
    }
    const float aspect = static_cast<float>(drawable.x) / static_cast<float>(drawable.y);
    if (aspect >= kNarrowestAspect && aspect <= kWidestAspect) {
        return drawable;
    }
    // Clamping picks the nearest allowed shape: 2000 by 1600 has aspect 1.25, clamped to 0.5625,
    // so about 900 by 1600.
    const glm::ivec4 rect =
        host::Renderer::Letterbox(drawable, std::clamp(aspect, kNarrowestAspect, kWidestAspect));
    return {rect.z, rect.w};
}

}  // namespace app
