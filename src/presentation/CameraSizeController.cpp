/*
 * Derives one view height from the sample object's world scale and the screen's proportions, then
 * gives half of it to each camera still present in the list. Without a sample object the cameras
 * keep the size they had.
 */
#include "presentation/CameraSizeController.h"

#include "host/data/FieldTraits.h"
#include "host/scene/Scene.h"

namespace game {

void CameraSizeController::Describe(host::TypeBuilder<CameraSizeController>& t) {
    t.Field("mainCameras", &CameraSizeController::mainCameras)
        .Field("sampleObject", &CameraSizeController::sampleObject)
        .Field("orientation", &CameraSizeController::orientation);
}

void CameraSizeController::OnCreate() {
    if (!sampleObject) {
        return;
    }
    const glm::vec3 s = sampleObject->LossyScale();
    const glm::ivec2 screen = Scene().ScreenSize();
    float height = 0;
    if (orientation == Orientation::Horizontal) {
        height = s.y;
    } else {
        if (screen.x <= 0) {
            return;  // no screen yet: an infinite size would hide everything
        }
        // A sample 9 wide on a 1080 by 1920 screen gives a height of 16, so the cameras get 8.
        height = s.x * static_cast<float>(screen.y) / static_cast<float>(screen.x);
    }
    for (const auto& camera : mainCameras) {
        if (camera) {
            camera->SetOrthographicSize(height * 0.5f);
        }
    }
}

}  // namespace game
