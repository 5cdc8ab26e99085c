#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "host/render/FontAtlas.h"
#include "host/ui/UiLayout.h"

namespace host {

class PictureAtlas;
class Image;
class UiText;

// One corner of a user-interface triangle, in picture pixels (origin bottom left).
struct UiVertex {
    enum Mode { Shape = 0, Picture = 1, Glyph = 2 };
    glm::vec2 position{0.0f};
    glm::vec2 uv{0.0f};
    glm::vec4 color{1.0f};  // straight alpha; the shader premultiplies
    glm::vec2 local{0.0f};  // Shape: pixels from the rectangle's centre
    glm::vec4 shape{0.0f};  // Shape: half width, half height, corner radius, edge softness
    float mode = Shape;
    float grey = 0;  // 1: drained of colour before the tint (a not-interactable button)
};

// Turns laid-out elements into triangles: images as rounded rectangles or pictures (nine-slice
// where the sprite has borders, cut at their fill amount), text as glyphs from a font atlas,
// in the elements' order. Pure CPU work, so it is tested without GL.
class UiGeometry {
public:
    // `screenToPicture` maps the layout's screen pixels to picture pixels.
    UiGeometry(float screenToPicture, const PictureAtlas* pictures, const FontAtlas* font)
        : _toPicture(screenToPicture), _pictures(pictures), _font(font) {}

    void Add(const UiElement& element, const Image& image);
    void Add(const UiElement& element, const UiText& text);

    const std::vector<UiVertex>& Vertices() const { return _vertices; }
    int Glyphs() const { return _glyphs; }
    void Clear() {
        _vertices.clear();
        _glyphs = 0;
    }

private:
    void Quad(glm::vec2 p0, glm::vec2 p1, glm::vec2 uv0, glm::vec2 uv1, const glm::vec4& c0,
              const glm::vec4& c1, UiVertex::Mode mode, glm::vec2 centre = {},
              const glm::vec4& shape = {});

    float _toPicture;
    const PictureAtlas* _pictures;
    const FontAtlas* _font;
    std::vector<UiVertex> _vertices;
    std::vector<FontAtlas::Quad> _quads;
    int _glyphs = 0;
    bool _grey = false;  // of the element being added
};

}  // namespace host
