/*
 * Converts between screen pixels and world points with the owning object's position and rotation,
 * and keeps the camera in its scene's list while it is enabled. Both conversions take the view's
 * size from HalfExtents and use z as the depth along the view, so one undoes the other as long as
 * neither the screen nor the extents are empty.
 */
#include "host/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "host/data/FieldTraits.h"
#include "host/scene/Scene.h"

namespace host {

void Camera::Describe(TypeBuilder<Camera>& t) {
    t.Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize, Range::Above(0, 1e4))
        .Field("fieldOfView", &Camera::fieldOfView, Range::Above(0, 179))
        .Field("nearClip", &Camera::nearClip, Range::Above(0, 1e6))
        .Field("farClip", &Camera::farClip, Range::Above(0, 1e6))
        .Field("backgroundColor", &Camera::backgroundColor);
}

float Camera::Aspect() const {
    const glm::ivec2 size = Scene().ScreenSize();
    return size.y > 0 ? static_cast<float>(size.x) / static_cast<float>(size.y) : 1.0f;
}

namespace {
// Half extents of the view at a distance along the view direction.
glm::vec2 HalfExtents(const Camera& cam, float depth) {
    // An orthographic view ignores depth. In perspective, 60 degrees at depth 10 give 10 * tan(30
    // degrees), about 5.77.
    const float halfHeight = cam.orthographic
                                 ? cam.orthographicSize
                                 : depth * std::tan(glm::radians(cam.fieldOfView) * 0.5f);
    return {halfHeight * cam.Aspect(), halfHeight};
}
}  // namespace

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
    const glm::ivec2 size = Scene().ScreenSize();
    // Maps pixels to -1..1: on a screen 540 wide, x = 270 gives 0 and x = 540 gives 1.
    const glm::vec2 ndc{screen.x / std::max(1, size.x) * 2.0f - 1.0f,
                        screen.y / std::max(1, size.y) * 2.0f - 1.0f};
    const glm::vec2 half = HalfExtents(*this, screen.z);
    const SceneObject& o = Object();
    return o.Position() + o.Rotation() * glm::vec3(ndc.x * half.x, ndc.y * half.y, screen.z);
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    const SceneObject& o = Object();
    const glm::vec3 local = glm::inverse(o.Rotation()) * (world - o.Position());
    const glm::vec2 half = HalfExtents(*this, local.z);
    const glm::ivec2 size = Scene().ScreenSize();
    // In perspective depth 0 has no extent, so the point goes to the centre instead of dividing by
    // zero. A negative depth mirrors both axes; only the returned z tells that the point is
    // behind.
    const float nx = half.x != 0 ? local.x / half.x : 0.0f;
    const float ny = half.y != 0 ? local.y / half.y : 0.0f;
    return {(nx + 1.0f) * 0.5f * static_cast<float>(size.x),
            (ny + 1.0f) * 0.5f * static_cast<float>(size.y), local.z};
}

void Camera::OnEnable() {
    Scene()._cameras.push_back(this);
}

void Camera::OnDisable() {
    std::erase(Scene()._cameras, this);
}

}  // namespace host
