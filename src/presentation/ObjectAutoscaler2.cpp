#include "presentation/ObjectAutoscaler2.h"

#include "host/data/FieldTraits.h"
#include "host/render/Camera.h"
#include "host/render/SpriteRenderer.h"
#include "host/scene/Scene.h"

namespace game {

void ObjectAutoscaler2::Describe(host::TypeBuilder<ObjectAutoscaler2>& t) {
    t.Field("scaleType", &ObjectAutoscaler2::scaleType);
}

void ObjectAutoscaler2::OnStart() {
    const host::Camera* camera = Scene().MainCamera();
    const auto* renderer = Object().GetComponent<host::SpriteRenderer>();
    if (!camera || !renderer) {
        return;
    }
    // The sprite's drawn size in world units (its pixels over its pixels per unit, 100 for
    // the game's art) against the view's: the scale at which it spans the view.
    const glm::vec2 drawn = renderer->DrawSize();
    if (drawn.x <= 0 || drawn.y <= 0) {
        return;  // no sprite to fit
    }
    const float viewHeight = camera->OrthographicSize() * 2.0f;
    const float x = viewHeight * camera->Aspect() / drawn.x;
    const float y = viewHeight / drawn.y;
    const glm::vec3 scale = Object().LocalScale();
    // z becomes 0 (flat scenery only).
    switch (scaleType) {
        case AutoscaleTypes::Width:
            Object().SetLocalScale({x, scale.y, 0.0f});
            break;
        case AutoscaleTypes::Height:
            Object().SetLocalScale({scale.x, y, 0.0f});
            break;
        case AutoscaleTypes::All:
            Object().SetLocalScale({x, y, 0.0f});
            break;
        default:
            break;
    }
}

}  // namespace game
