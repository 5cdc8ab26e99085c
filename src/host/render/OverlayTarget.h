#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "host/render/GlObjects.h"
#include "host/render/LayProgram.h"

namespace host {

// The text and the user interface in a picture of their own, at the window's full resolution,
// drawn again only when what they show changes (most frames it does not: the HUD changes on a
// merge, the screens when they move) and laid over the world's picture only where they have
// something to show. A software rasteriser pays for every pixel a pass touches, so a pass
// over the whole picture each frame is what the frame budget cannot hold.
//
// The picture holds premultiplied colour on a transparent ground; what lands on it is blended
// as it would have been onto the window, so the laid picture looks the same.
class OverlayTarget {
public:
    // Needs a current context. Throws std::runtime_error when the program does not build or
    // the driver cannot draw into such a picture.
    OverlayTarget();

    // The side, in picture pixels, of the squares the picture is laid in.
    static constexpr int kTile = 16;

    // Whether this frame's content, summed up by `key` (the passes' vertex bytes and anything
    // else that changes the picture), differs from what the picture holds at this size. Keeps
    // the key for the next frame.
    bool Changed(glm::ivec2 size, std::vector<uint8_t>& key);

    // Draws go to the picture, cleared to transparent, with the viewport over all of it.
    void BeginRedraw();
    // Back to the window; `boxes` (x0, y0, x1, y1 in picture pixels) cover everything drawn,
    // and only the squares they touch are laid.
    void EndRedraw(const std::vector<glm::vec4>& boxes);
    // Lays the picture's drawn squares onto `rect` of the window (blending over it).
    void Composite(glm::ivec4 rect);

    // How many squares the picture is laid in (for the stats).
    int LaidTiles() const { return _laidTiles; }

    // The squares of a `size` picture that `boxes` touch, merged into rectangles (x0, y0, x1,
    // y1 in pixels, clamped to the picture): runs along each row of squares, and a run
    // continued by the same run in the rows above. Pure CPU work, tested without GL.
    static std::vector<glm::ivec4> Cover(glm::ivec2 size, const std::vector<glm::vec4>& boxes);

private:
    void Allocate(glm::ivec2 size);

    LayProgram _program;
    GLint _pictureSize = -1;
    gl::VertexArray _vao;
    gl::Buffer _buffer;
    gl::Framebuffer _framebuffer;
    gl::Texture _color;
    glm::ivec2 _size{0, 0};
    std::vector<uint8_t> _key;
    std::vector<glm::vec2> _quads;  // two triangles a laid rectangle, picture pixels
    int _laidTiles = 0;
};

// Adds the bounding box of every triangle of `count` vertices (three at a time) to `boxes`;
// `position(i)` gives vertex i's position in picture pixels.
template <class Position>
void AddTriangleBoxes(size_t count, Position position, std::vector<glm::vec4>& boxes) {
    for (size_t i = 0; i + 2 < count; i += 3) {
        const glm::vec2 a = position(i), b = position(i + 1), c = position(i + 2);
        boxes.emplace_back(std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}),
                           std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y}));
    }
}

// Appends `size` raw bytes at `data` to `key`.
inline void AppendKeyBytes(std::vector<uint8_t>& key, const void* data, size_t size) {
    const size_t at = key.size();
    key.resize(at + size);
    if (size > 0) {
        std::memcpy(key.data() + at, data, size);
    }
}

// Appends `values`, their count first, to `key`.
template <class T>
void AppendKey(std::vector<uint8_t>& key, const std::vector<T>& values) {
    const uint64_t count = values.size();
    AppendKeyBytes(key, &count, sizeof count);
    AppendKeyBytes(key, values.data(), values.size() * sizeof(T));
}

}  // namespace host
