#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>

#include "host/scene/Component.h"

namespace host {

template <class T>
class TypeBuilder;

// Text placed in the world (lines split at '\n'): centred on its object's position, its lines
// `lineHeight` world units high times the object's world scale (x widens, y heightens), and
// tinted by `color`, whose alpha fades the text and its shadow together. It faces the camera
// and is drawn over the world's meshes, sprites and particles, under the screen's text.
class WorldText : public Component {
public:
    std::string text;
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    float lineHeight = 0.5f;                         // world units at scale 1
    glm::vec4 shadowColor{0.05f, 0.1f, 0.2f, 0.6f};  // alpha 0: no shadow

    static void Describe(TypeBuilder<WorldText>& t);

    const std::string& Text() const { return text; }
    void SetText(std::string value) { text = std::move(value); }

    // Where the text lands in a picture of `pictureSize` pixels seen through `viewProjection`,
    // whose view has these world directions for right and up.
    struct Placement {
        bool visible = false;    // in front of the camera, with text, size and some alpha
        glm::vec2 center{0.0f};  // picture pixels, origin bottom left
        float linePixels = 0;    // height of a line
        float stretch = 1;       // width over height of the glyphs, from the object's scale
    };
    Placement Place(const glm::mat4& viewProjection, const glm::vec3& right, const glm::vec3& up,
                    glm::vec2 pictureSize) const;
};

}  // namespace host
