#include "presentation/Scaler.h"

#include "host/scene/Scene.h"

namespace game {

void Scaler::OnCreate() {
    const glm::ivec2 screen = Scene().ScreenSize();
    if (screen.x == kReferenceWidth && screen.y == kReferenceHeight) {
        return;
    }
    if (screen.x <= 0) {
        return;  // no screen yet: the ratio would be infinite
    }
    const float r = static_cast<float>(screen.y) / static_cast<float>(screen.x);
    const glm::vec3 scale = Object().LocalScale();
    // The tuned factors fit the scenery art; z becomes 0 (flat scenery only).
    Object().SetLocalScale({scale.x * r * 0.45f, scale.y * r * 0.5f, 0.0f});
}

}  // namespace game
