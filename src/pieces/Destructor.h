#pragma once

#include <glm/vec2.hpp>

#include "host/scene/Component.h"

namespace game {

class EffectsController;

// The one way a special piece destroys another: cut by the saw or blown up by a gasoline can.
// Either shows its effect at the piece, pays 50 points with a floating message and removes
// the piece at the end of the frame. A piece already on its way out is paid and removed only
// once, however many of its colliders the blade or the blast reaches.
class Destructor : public host::Component {
public:
    static constexpr int kPoints = 50;

    void DeadBySaw();
    void Detonate();

private:
    void Demolish(void (EffectsController::*showEffect)(glm::vec2));
};

}  // namespace game
