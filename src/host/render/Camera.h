#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "host/scene/Component.h"

namespace host {

template <class T>
class TypeBuilder;

// A camera looking along its object's +z, with +y up. Orthographic by default: the view is
// 2 * orthographicSize world units high and Aspect() times that wide.
class Camera : public Component {
public:
    bool orthographic = true;
    float orthographicSize = 5.0f;
    float fieldOfView = 60.0f;  // degrees, vertical, when not orthographic
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    glm::vec4 backgroundColor{0.1f, 0.1f, 0.12f, 1.0f};

    static void Describe(TypeBuilder<Camera>& t);

    float OrthographicSize() const { return orthographicSize; }
    void SetOrthographicSize(float size) { orthographicSize = size; }
    // Width over height of the screen.
    float Aspect() const;

    // Screen pixels (origin bottom left) and depth along the view to world, and back.
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace host
