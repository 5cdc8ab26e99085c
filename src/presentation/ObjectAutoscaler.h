#pragma once

#include <cstdint>
#include <glm/vec2.hpp>

#include "host/scene/Component.h"
#include "rules/AutoscaleTypes.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// Widens a piece of flat scenery, before its first frame, by a screen-resolution factor
// against a reference resolution; only AutoscaleTypes::Width has an effect. It sets the z
// scale to 0, so it is only for sprites and other flat scenery: never on lit meshes or on
// anything with a collider.
class ObjectAutoscaler : public host::Component {
public:
    static void Describe(host::TypeBuilder<ObjectAutoscaler>& t);

    // Scene data.
    int32_t originScreenHeight = 0;  // pixels
    int32_t originScreenWidth = 0;   // pixels
    AutoscaleTypes scaleType = AutoscaleTypes::Width;

    // (width / reference.x)^(1 - match) * (height / reference.y)^match.
    static float GetScale(int32_t width, int32_t height, glm::vec2 scalerReferenceResolution,
                          float scalerMatchWidthOrHeight);

    void OnStart() override;
};

}  // namespace game
