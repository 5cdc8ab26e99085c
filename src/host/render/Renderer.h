#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>

#include "host/platform/Worker.h"
#include "host/render/BakedFont.h"
#include "host/render/RenderScale.h"
#include "host/render/RenderStats.h"
#include "host/scene/Scene.h"

namespace host {

class AssetLibrary;
class UiRenderer;

// Draws a scene with OpenGL 3.3 core, or OpenGL ES 3.0 / WebGL 2 (GlProfile.h), by passes it
// coordinates: MeshPass (lit meshes), FlatPass (scenery, sprites, particles, debug lines),
// TextPass (world text and labels) and the UiRenderer. Create it once a context is current
// (after the Window) and destroy it before the Window; it owns its GL objects.
//
// A frame: the picture is letterboxed into the drawable at the design aspect (black bars,
// never stretched). The world (lit MeshRenderers, SpriteRenderers alpha-blended by
// sortingOrder, particle effects, debug lines) is drawn offscreen on the main camera's
// background at the render scale (WorldTarget, RenderScale) and laid onto the picture; then
// text placed in the world (WorldText), TextLabels and the user interface's canvases
// (UiRenderer), at full resolution, in a picture of their own (OverlayTarget) drawn again only
// when they change and laid where they show something. At the render scale's lowest step,
// while they change from one frame to the next, they are drawn into the world's picture
// instead, the whole picture scaled. Without a main camera only the text and the user
// interface are drawn, straight onto the window.
class Renderer : public FramePass {
public:
    struct Options {
        std::string fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        std::string uiFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    };

    // The fonts of `options`, baked on workers: started before there is a GL context (they
    // need none), they are ready when the renderer is made.
    struct Fonts {
        Job<BakedFont> text;
        Job<BakedFont> ui;
    };
    static Fonts BakeFonts(const Options& options);

    // Throws std::runtime_error when a shader does not compile (with the log). A missing
    // font only turns text off, with one warning.
    Renderer();
    explicit Renderer(const Options& options);
    explicit Renderer(Fonts fonts);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Width over height of the picture. Until set, the first drawn frame's aspect.
    void SetDesignAspect(float aspect);
    float DesignAspect() const { return _designAspect; }

    // Draws into the default framebuffer; the caller presents it.
    void Draw(Scene& scene, glm::ivec2 drawableSize);

    // The world's resolution: full until given a frame budget, then lower while the frames
    // the caller reports run late.
    RenderScale& Scale() { return _scale; }
    const RenderScale& Scale() const { return _scale; }

    // The user interface's pictures (SVG sprites of the library), rasterised on a worker
    // thread for `pixelsPerUnit` (see UiRenderer::SetPictures) while the scene is set up.
    void SetPictures(const AssetLibrary& assets, float pixelsPerUnit);
    const UiRenderer& Ui() const { return *_ui; }

    // The largest rectangle of this aspect centred in the drawable (x, y, width, height;
    // origin bottom left); the whole drawable for an aspect that is not positive.
    static glm::ivec4 Letterbox(glm::ivec2 drawableSize, float aspect);
    // The picture's rectangle in a drawable of this size.
    glm::ivec4 PictureRect(glm::ivec2 drawableSize) const {
        return Letterbox(drawableSize, _designAspect);
    }
    // A drawable pixel (origin bottom left) in the scene's screen pixels, which cameras and
    // touches use; points in the bars land outside 0..screen.
    glm::vec2 DrawableToScreen(glm::vec2 drawablePixel, glm::ivec2 drawableSize,
                               glm::ivec2 screenSize) const;

    // As a frame pass (Scene::AddFramePass): draws with the size last given here.
    void SetDrawableSize(glm::ivec2 size) { _drawableSize = size; }
    void Run(Scene& scene) override { Draw(scene, _drawableSize); }

    // What the last Draw drew.
    using Stats = RenderStats;
    const Stats& LastFrame() const { return _stats; }

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
    std::unique_ptr<UiRenderer> _ui;  // the user interface, over everything else
    RenderScale _scale;
    float _designAspect = 0;
    glm::ivec2 _drawableSize{0, 0};
    Stats _stats;
};

}  // namespace host
