#pragma once

#include <cstdint>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <vector>

#include "host/platform/Worker.h"
#include "host/render/BakedFont.h"
#include "host/render/UiGeometry.h"

namespace host {

class AssetLibrary;
class Scene;

// The renderer's user-interface pass: every UiCanvas of the scene, drawn over the world in
// one draw call (rounded rectangles, pictures and text share one shader). The pictures are
// rasterised from their SVG files at the picture's own scale, and again when a resize changes
// that scale, so they stay crisp at any resolution. The font and the pictures are made on a
// worker thread while the program sets the scene up, so they add little to the first frame.
// Needs a current GL context, like the Renderer that owns it.
class UiRenderer {
public:
    // A font that cannot be read only turns the user interface's text off, with one warning.
    // The font is baked on a worker (BakedFont::Start) and uploaded on its first use.
    explicit UiRenderer(Job<BakedFont> font);
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // Where the pictures come from: the library's sprites whose texture is an SVG file. They
    // are rasterised at once on a worker thread for `pixelsPerUnit` (the canvas's scale times
    // the picture's pixels per screen pixel), while the scene is set up; a first frame drawn at
    // another scale rasterises them again.
    void SetPictures(const AssetLibrary& assets, float pixelsPerUnit);

    // Draws into the picture's rectangle of the bound framebuffer (x, y, width, height).
    void Draw(Scene& scene, glm::ivec4 pictureRect);

    // Draw in two halves, for a caller that keeps the picture: Prepare lays out this frame's
    // triangles for a picture of `pictureRect`'s size (and uploads the font and pictures when
    // they are ready); DrawPrepared draws them into `viewport` of the bound framebuffer, which
    // may be smaller than the picture (the whole picture scaled).
    const std::vector<UiVertex>& Prepare(Scene& scene, glm::ivec4 pictureRect);
    void DrawPrepared(glm::ivec4 viewport, glm::ivec2 pictureSize);
    // Changes whenever the textures the triangles sample change (the font or the pictures
    // uploaded), so a kept picture of them is known to be out of date.
    uint64_t TextureGeneration() const { return _textureGeneration; }

    struct Stats {
        int quads = 0;
        int glyphs = 0;
        double rasterMilliseconds = 0;  // of the last rasterisation of the pictures
    };
    const Stats& LastFrame() const { return _stats; }

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
    Stats _stats;
    uint64_t _textureGeneration = 0;
};

}  // namespace host
