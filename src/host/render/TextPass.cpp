/*
 * Lays text out on the CPU as coloured, textured triangles and draws them with one shader and one
 * glyph atlas. A frame runs Clear, then Add for its text, then the two Build methods, then the
 * draws, which go through Flush. Both Build methods use `_quads` and `_vertices` as scratch and
 * swap the finished triangles into a list of their own, so building one leaves the other intact.
 * Without a font both lists come out empty and Flush draws nothing.
 */
#include "host/render/TextPass.h"

#include <algorithm>
#include <cstddef>

#include "host/Log.h"
#include "host/platform/Worker.h"
#include "host/render/RenderView.h"
#include "host/render/Shaders.h"
#include "host/render/TextLabel.h"
#include "host/render/WorldText.h"

namespace host {

TextPass::TextPass(Job<BakedFont> font) {
    _program = gl::MakeProgram("the text shader", shaders::kTextVertex, shaders::kTextFragment);
    _pictureSize = glGetUniformLocation(_program.Id(), "uPictureSize");
    _atlasUnit = glGetUniformLocation(_program.Id(), "uAtlas");
    _stream = {gl::MakeVertexArray(), gl::MakeBuffer()};
    glBindVertexArray(_stream.vao.Id());
    glBindBuffer(GL_ARRAY_BUFFER, _stream.buffer.Id());
    gl::FloatAttribute(0, 2, sizeof(Vertex), offsetof(Vertex, position));
    gl::FloatAttribute(1, 2, sizeof(Vertex), offsetof(Vertex, uv));
    gl::FloatAttribute(2, 4, sizeof(Vertex), offsetof(Vertex, color));
    glBindVertexArray(0);

    try {
        // If Get throws, `_font` stays null, which is what the Build methods test. Just the atlas
        // is moved out, as the mipmaps in `baked` are still needed for the upload.
        BakedFont baked = font.Get();
        _font = std::move(baked.atlas);
        _atlas = gl::MakeMipmappedR8Texture(baked.mipmaps, _font->Width(), _font->Height());
    } catch (const std::exception& e) {
        WarnLog(std::string(e.what()) + "; text is not drawn");
    }
}

// Drops pointers to components, which must stay alive from Add until the Build methods have run.
// Vertices already built stay until the next build.
void TextPass::Clear() {
    _labels.clear();
    _worldTexts.clear();
}

void TextPass::BuildLabels(glm::ivec4 rect, RenderStats& stats) {
    // Text over everything, in picture pixels.
    _vertices.clear();
    if (_font && !_labels.empty()) {
        const float pictureScale = static_cast<float>(rect.w) / TextLabel::kReferenceScreenHeight;
        for (const TextLabel* label : _labels) {
            if (label->text.empty() || !(label->fontSize > 0)) {
                continue;
            }
            // In a picture 2340 pixels high the scale is 2, so a font size of 48 gives 96 pixels.
            float pixels = label->fontSize * pictureScale;
            _quads.clear();
            const glm::vec2 block = _font->Layout(label->text, pixels, _quads);
            const float maxWidth = TextLabel::kMaxWidthShare * static_cast<float>(rect.z);
            if (block.x > maxWidth) {
                // Width is taken to grow in step with size: in a picture 1000 wide the limit is
                // 920, so a block 1150 wide at 96 pixels is laid out again at 76.8.
                pixels *= maxWidth / block.x;
                _quads.clear();
                _font->Layout(label->text, pixels, _quads);
            }
            const glm::vec2 at{label->anchor.x * static_cast<float>(rect.z),
                               label->anchor.y * static_cast<float>(rect.w)};
            if (label->shadowColor.a > 0.0f) {
                const float offset = std::max(1.0f, TextLabel::kShadowOffset * pixels);
                // The shadow goes in first, so the text blends over it within the same draw call.
                AppendGlyphs(at + glm::vec2(offset, -offset), 1.0f, label->shadowColor);
            }
            AppendGlyphs(at, 1.0f, label->color);
            stats.glyphs += static_cast<int>(_quads.size());
        }
    }
    _labelVertices.swap(_vertices);
}

void TextPass::BuildWorldText(const RenderView& view, glm::ivec4 rect, RenderStats& stats) {
    _vertices.clear();
    if (!_font || _worldTexts.empty()) {
        _worldTextVertices.swap(_vertices);
        return;
    }
    const glm::vec2 picture{static_cast<float>(rect.z), static_cast<float>(rect.w)};
    for (const WorldText* t : _worldTexts) {
        const WorldText::Placement at = t->Place(view.viewProjection, view.right, view.up, picture);
        if (!at.visible) {
            continue;
        }
        _quads.clear();
        _font->Layout(t->text, at.linePixels, _quads);
        // The colour's alpha fades the shadow with the text.
        glm::vec4 shadow = t->shadowColor;
        // Clamped so that a colour alpha above 1 cannot strengthen the shadow; an alpha of 0.5
        // turns a shadow alpha of 0.55 into 0.275.
        shadow.a *= std::clamp(t->color.a, 0.0f, 1.0f);
        if (shadow.a > 0.0f) {
            const float offset = std::max(1.0f, TextLabel::kShadowOffset * at.linePixels);
            AppendGlyphs(at.center + glm::vec2(offset, -offset), at.stretch, shadow);
        }
        AppendGlyphs(at.center, at.stretch, t->color);
        stats.glyphs += static_cast<int>(_quads.size());
    }
    _worldTextVertices.swap(_vertices);
}

// Stretches about the layout's own x = 0, then moves both corners: a rect of (-10, -5, 10, 5) at
// stretch 0.5 and origin (100, 50) becomes (95, 45, 105, 55). The bottom corners take `uv.w`, so
// `uv.y` belongs to the glyph's top edge.
void TextPass::AppendGlyphs(glm::vec2 origin, float stretch, const glm::vec4& color) {
    for (const auto& q : _quads) {
        const glm::vec4 p = glm::vec4(q.rect.x * stretch, q.rect.y, q.rect.z * stretch, q.rect.w) +
                            glm::vec4(origin, origin);
        const Vertex a{{p.x, p.y}, {q.uv.x, q.uv.w}, color};
        const Vertex b{{p.z, p.y}, {q.uv.z, q.uv.w}, color};
        const Vertex c{{p.z, p.w}, {q.uv.z, q.uv.y}, color};
        const Vertex d{{p.x, p.w}, {q.uv.x, q.uv.y}, color};
        _vertices.insert(_vertices.end(), {a, b, c, a, c, d});
    }
}

void TextPass::Flush(glm::ivec2 picture, const std::vector<Vertex>& vertices) {
    if (vertices.empty()) {
        return;
    }
    glUseProgram(_program.Id());
    glUniform2f(_pictureSize, static_cast<float>(picture.x), static_cast<float>(picture.y));
    glUniform1i(_atlasUnit, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _atlas.Id());
    glBindVertexArray(_stream.vao.Id());
    glBindBuffer(GL_ARRAY_BUFFER, _stream.buffer.Id());
    gl::Refill(_stream.capacity, vertices.data(), vertices.size() * sizeof(Vertex));
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
}

}  // namespace host
