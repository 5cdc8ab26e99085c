/*
 * Turns a camera and its object's position and rotation into the combined matrix and world-space
 * axes for one frame. The result is a copy, so it must be taken again once the camera moves.
 */
#include "host/render/RenderView.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "host/render/Camera.h"
#include "host/scene/SceneObject.h"

namespace host {

RenderView RenderView::Of(const Camera& camera) {
    const SceneObject& eye = camera.Object();
    const glm::vec3 eyePosition = eye.Position();
    const glm::quat eyeRotation = eye.Rotation();
    // The camera looks along its +z with +y up; GL's eye space looks along -z.
    const glm::mat4 view = glm::scale(glm::mat4(1.0f), {1.0f, 1.0f, -1.0f}) *
                           glm::mat4_cast(glm::inverse(eyeRotation)) *
                           glm::translate(glm::mat4(1.0f), -eyePosition);
    const float aspect = camera.Aspect();
    glm::mat4 projection;
    if (camera.orthographic) {
        // orthographicSize is half the visible height: 5 at an aspect of 1.5 shows 15 by 10 units.
        const float hh = camera.orthographicSize, hw = hh * aspect;
        projection = glm::ortho(-hw, hw, -hh, hh, camera.nearClip, camera.farClip);
    } else {
        // A near distance of zero would give every point the same depth, so it is kept slightly
        // above.
        projection = glm::perspective(glm::radians(camera.fieldOfView), aspect,
                                      std::max(camera.nearClip, 1e-4f), camera.farClip);
    }
    const glm::mat4 viewProjection = projection * view;
    // Taken from the rotation alone, so the z flip in `view` does not affect these axes.
    const glm::vec3 forward = eyeRotation * glm::vec3(0, 0, 1);
    const glm::vec3 right = eyeRotation * glm::vec3(1, 0, 0);
    const glm::vec3 up = eyeRotation * glm::vec3(0, 1, 0);
    return {viewProjection, eyePosition, forward, right, up, camera.orthographic};
}

}  // namespace host
