#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace host {

class Camera;

// Where the main camera looks from, for one frame: what every world pass draws with.
struct RenderView {
    glm::mat4 viewProjection;
    glm::vec3 eyePosition, forward, right, up;
    bool orthographic;

    static RenderView Of(const Camera& camera);
};

}  // namespace host
