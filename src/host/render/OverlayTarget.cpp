/*
 * Keeps a picture in an offscreen texture and lays it over the window only where something was
 * drawn. Changed comes first and resizes the texture when needed. When it answers true,
 * BeginRedraw, the draws and EndRedraw must follow, because the new key is already stored and the
 * same content will answer false next time. EndRedraw turns the drawn boxes into rectangles
 * through Cover and uploads them as triangles, which Composite lays again each frame until the
 * next redraw.
 */
#include "host/render/OverlayTarget.h"

#include <algorithm>
#include <cmath>

#include "host/render/Shaders.h"

namespace host {

OverlayTarget::OverlayTarget()
    : _program("the overlay's picture", shaders::kOverlayLayVertex),
      _pictureSize(_program.Uniform("uPictureSize")),
      _vao(gl::MakeVertexArray()),
      _buffer(gl::MakeBuffer()) {
    glBindVertexArray(_vao.Id());
    glBindBuffer(GL_ARRAY_BUFFER, _buffer.Id());
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(glm::vec2), nullptr);
    glBindVertexArray(0);
    // One pixel is enough for the completeness check below to run at construction; the real size
    // arrives with Changed.
    Allocate({1, 1});
    LayProgram::RequireComplete(_framebuffer, "the overlay");
}

void OverlayTarget::Allocate(glm::ivec2 size) {
    _framebuffer = gl::MakeFramebuffer();
    _color = gl::MakeTexture();
    glBindTexture(GL_TEXTURE_2D, _color.Id());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    LayProgram::Sample(GL_NEAREST);  // laid pixel for pixel
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer.Id());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _color.Id(), 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    _size = size;
    // The new texture's content is undefined, and an empty key never counts as a match, so the
    // next Changed answers true.
    _key.clear();
}

bool OverlayTarget::Changed(glm::ivec2 size, std::vector<uint8_t>& key) {
    if (size != _size) {
        Allocate(size);
    }
    if (!_key.empty() && key == _key) {
        return false;
    }
    // The swap hands the previous key back in `key`, so the caller has to rebuild it before using
    // it again. When the answer is false, `key` is left as it was.
    _key.swap(key);
    return true;
}

void OverlayTarget::BeginRedraw() {
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer.Id());
    // The scissor box limits glClear while the viewport does not, so a box left on for the window
    // would leave old pixels in the picture.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, _size.x, _size.y);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

void OverlayTarget::EndRedraw(const std::vector<glm::vec4>& boxes) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    _quads.clear();
    _laidTiles = 0;
    for (const glm::ivec4& r : Cover(_size, boxes)) {
        const glm::vec2 a(r.x, r.y), b(r.z, r.y), c(r.z, r.w), d(r.x, r.w);
        _quads.insert(_quads.end(), {a, b, c, a, c, d});
        // Rounds up, since a rectangle cut off at the picture's edge still counts its partial
        // square: 40 by 16 pixels is 3 * 1 = 3 squares.
        _laidTiles += ((r.z - r.x + kTile - 1) / kTile) * ((r.w - r.y + kTile - 1) / kTile);
    }
    glBindBuffer(GL_ARRAY_BUFFER, _buffer.Id());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_quads.size() * sizeof(glm::vec2)),
                 _quads.empty() ? nullptr : _quads.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void OverlayTarget::Composite(glm::ivec4 rect) {
    if (_quads.empty()) {
        return;
    }
    glViewport(rect.x, rect.y, rect.z, rect.w);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // The colour is already multiplied by its alpha, so it is added as it is; GL_SRC_ALPHA here
    // would multiply twice and darken soft edges.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    _program.Use(_color);
    glUniform2f(_pictureSize, static_cast<float>(_size.x), static_cast<float>(_size.y));
    glBindVertexArray(_vao.Id());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(_quads.size()));
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

std::vector<glm::ivec4> OverlayTarget::Cover(glm::ivec2 size, const std::vector<glm::vec4>& boxes) {
    std::vector<glm::ivec4> out;
    if (size.x <= 0 || size.y <= 0) {
        return out;
    }
    const int columns = (size.x + kTile - 1) / kTile;
    const int rows = (size.y + kTile - 1) / kTile;
    std::vector<uint8_t> marked(static_cast<size_t>(columns) * static_cast<size_t>(rows), 0);
    for (const glm::vec4& b : boxes) {
        // Written as a negated test because comparisons with NaN are false, so such a box is
        // skipped before its values are converted to int.
        if (!(b.x <= b.z && b.y <= b.w) || b.z < 0 || b.w < 0 || b.x > size.x || b.y > size.y) {
            continue;  // empty, not a number, or wholly outside
        }
        // A pixel is touched when the box reaches into it; a pixel of margin for blending
        // that spills past a triangle's edge.
        const int x0 = std::clamp(static_cast<int>(std::floor(b.x)) - 1, 0, size.x - 1) / kTile;
        const int y0 = std::clamp(static_cast<int>(std::floor(b.y)) - 1, 0, size.y - 1) / kTile;
        // In a picture 100 wide, a box from x 20.5 to 30.2 gives x0 = 19 / 16 = 1 and x1 = 32 / 16
        // = 2. Clamping to the last pixel keeps the indices inside `marked`.
        const int x1 = std::clamp(static_cast<int>(std::ceil(b.z)) + 1, 0, size.x - 1) / kTile;
        const int y1 = std::clamp(static_cast<int>(std::ceil(b.w)) + 1, 0, size.y - 1) / kTile;
        for (int y = y0; y <= y1; ++y) {
            std::fill_n(marked.begin() + static_cast<std::ptrdiff_t>(y * columns + x0), x1 - x0 + 1,
                        uint8_t{1});
        }
    }
    // Runs along each row; a run the row below had too grows upwards instead of starting anew.
    // By the column a run starts at, the rectangle in `out` that the row below left open there.
    std::vector<int> previousOpen(static_cast<size_t>(columns), -1);
    for (int y = 0; y < rows; ++y) {
        std::vector<int> nowOpen(static_cast<size_t>(columns), -1);
        for (int x = 0; x < columns;) {
            if (!marked[static_cast<size_t>(y * columns + x)]) {
                ++x;
                continue;
            }
            int end = x;
            while (end < columns && marked[static_cast<size_t>(y * columns + end)]) {
                ++end;
            }
            // The last square may reach past the picture: at width 40 there are 3 columns, and 48
            // is cut to 40.
            const int x0 = x * kTile, x1 = std::min(end * kTile, size.x);
            const int y0 = y * kTile, y1 = std::min((y + 1) * kTile, size.y);
            const int below = previousOpen[static_cast<size_t>(x)];
            // Both ends must match, or the grown shape would no longer be a rectangle covering
            // just the marked squares.
            if (below >= 0 && out[static_cast<size_t>(below)].x == x0 &&
                out[static_cast<size_t>(below)].z == x1) {
                out[static_cast<size_t>(below)].w = y1;
                nowOpen[static_cast<size_t>(x)] = below;
            } else {
                out.emplace_back(x0, y0, x1, y1);
                // An index, since `out` may move its elements as it grows.
                nowOpen[static_cast<size_t>(x)] = static_cast<int>(out.size()) - 1;
            }
            x = end;
        }
        // Only the row just finished can be continued; after a row without marks, every entry is
        // -1 and new rectangles start.
        previousOpen.swap(nowOpen);
    }
    return out;
}

}  // namespace host
