#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <vector>

#include "host/platform/Worker.h"
#include "host/render/BakedFont.h"
#include "host/render/FontAtlas.h"
#include "host/render/GlObjects.h"
#include "host/render/RenderStats.h"

namespace host {

class TextLabel;
class WorldText;
struct RenderView;

// Text outside the user interface: text placed in the world (WorldText) and the screen's
// TextLabels, laid out each frame into vertices in picture pixels and drawn where the Renderer
// says (its overlay picture, the world's scaled picture or the window). Needs a current GL
// context.
class TextPass {
public:
    // Throws std::runtime_error when the shader does not build. A font that cannot be read
    // only turns this text off, with one warning. The font is baked on a worker (started
    // before the GL context, BakedFont::Start) and uploaded here.
    explicit TextPass(Job<BakedFont> font);

    // Forgets the last frame's text.
    void Clear();
    void Add(const TextLabel& label) { _labels.push_back(&label); }
    void Add(const WorldText& text) { _worldTexts.push_back(&text); }

    struct Vertex {
        glm::vec2 position;
        glm::vec2 uv;
        glm::vec4 color;
    };

    // This frame's text placed in the world, for the picture's rectangle `rect`: over the
    // world, under the labels. None without a camera (ClearWorldText).
    void BuildWorldText(const RenderView& view, glm::ivec4 rect, RenderStats& stats);
    void ClearWorldText() { _worldTextVertices.clear(); }
    // This frame's TextLabels, for the picture's rectangle `rect`.
    void BuildLabels(glm::ivec4 rect, RenderStats& stats);
    const std::vector<Vertex>& WorldTextVertices() const { return _worldTextVertices; }
    const std::vector<Vertex>& LabelVertices() const { return _labelVertices; }

    // One draw each for a picture of `picture`'s size, with the blending the caller set.
    void DrawWorldText(glm::ivec2 picture) { Flush(picture, _worldTextVertices); }
    void DrawLabels(glm::ivec2 picture) { Flush(picture, _labelVertices); }

private:
    // The laid-out `_quads` at `origin`, widened by `stretch`, into `_vertices`.
    void AppendGlyphs(glm::vec2 origin, float stretch, const glm::vec4& color);
    void Flush(glm::ivec2 picture, const std::vector<Vertex>& vertices);

    gl::Program _program;
    GLint _pictureSize = -1, _atlasUnit = -1;
    gl::Stream _stream;
    std::unique_ptr<FontAtlas> _font;
    gl::Texture _atlas;
    std::vector<const TextLabel*> _labels;
    std::vector<const WorldText*> _worldTexts;
    // Reused every frame.
    std::vector<Vertex> _vertices;           // being appended to
    std::vector<Vertex> _worldTextVertices;  // this frame's text placed in the world
    std::vector<Vertex> _labelVertices;      // this frame's TextLabels
    std::vector<FontAtlas::Quad> _quads;
};

}  // namespace host
