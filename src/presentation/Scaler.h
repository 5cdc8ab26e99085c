#pragma once

#include "host/scene/Component.h"

namespace game {

// Stretches a piece of flat scenery by the screen's height-to-width ratio, once when created,
// unless the screen has the reference size of 1080 x 2340 pixels. It sets the z scale to 0, so
// it is only for sprites and other flat scenery: never on lit meshes or on anything with a
// collider, which a zero scale would flatten or break.
class Scaler : public host::Component {
public:
    static constexpr int kReferenceWidth = 1080;
    static constexpr int kReferenceHeight = 2340;

    void OnCreate() override;
};

}  // namespace game
