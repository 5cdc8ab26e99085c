#include "host/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/gtc/quaternion.hpp>
#include <utility>

#include "host/particles/ParticleEffect.h"
#include "host/render/Camera.h"
#include "host/render/DebugLines.h"
#include "host/render/FlatPass.h"
#include "host/render/GlObjects.h"
#include "host/render/MeshPass.h"
#include "host/render/MeshRenderer.h"
#include "host/render/OverlayTarget.h"
#include "host/render/RenderView.h"
#include "host/render/SpriteRenderer.h"
#include "host/render/TextLabel.h"
#include "host/render/TextPass.h"
#include "host/render/UiRenderer.h"
#include "host/render/WorldTarget.h"
#include "host/render/WorldText.h"

namespace host {

// The passes, each owning its GL objects; they go with the Impl, while the context is current.
struct Renderer::Impl {
    MeshPass meshes;
    FlatPass flat;
    TextPass text;
    WorldTarget world;      // meshes, sprites, particles and debug lines, at the render scale
    OverlayTarget overlay;  // the text and the user interface, drawn again when they change
    std::vector<uint8_t> overlayKey;
    std::vector<glm::vec4> overlayBoxes;
    // Frames in a row whose overlay was the same as the frame's before, and that frame's key.
    static constexpr int kStillFrames = 15;  // a quarter of a second
    int stillFrames = 0;
    std::vector<uint8_t> lastOverlayKey;

    explicit Impl(Job<BakedFont> textFont) : text(std::move(textFont)) {}

    // The world's picture covers `rect` when there is a camera; what it does not cover is
    // cleared to black.
    static void ClearUncovered(glm::ivec2 drawable, glm::ivec4 rect, const Camera* camera);
    // Hands this frame's renderers, in creation order, to their passes; meshes only with a
    // camera.
    void Gather(Scene& scene, const Camera* camera);
    // The world's text, the labels and the user interface (prepared by `ui`) for a picture of
    // `picture`'s size into `viewport` of the bound framebuffer. Into a transparent picture
    // of their own, the alpha it keeps is what they cover, so the colour is premultiplied.
    void DrawOverlayPasses(UiRenderer& ui, glm::ivec4 viewport, glm::ivec2 picture,
                           bool intoTransparent);
    // What the overlay's picture shows this frame, and the boxes its drawing covers.
    void OverlayKey(const std::vector<UiVertex>& ui, uint64_t uiGeneration);
};

Renderer::Renderer() : Renderer(Options{}) {}

Renderer::Fonts Renderer::BakeFonts(const Options& options) {
    return {BakedFont::Start(options.fontFile), BakedFont::Start(options.uiFontFile)};
}

Renderer::Renderer(const Options& options) : Renderer(BakeFonts(options)) {}

Renderer::Renderer(Fonts fonts)
    : _impl(std::make_unique<Impl>(std::move(fonts.text))),
      _ui(std::make_unique<UiRenderer>(std::move(fonts.ui))) {}

Renderer::~Renderer() = default;

void Renderer::SetPictures(const AssetLibrary& assets, float pixelsPerUnit) {
    _ui->SetPictures(assets, pixelsPerUnit);
}

void Renderer::SetDesignAspect(float aspect) {
    if (std::isfinite(aspect) && aspect > 0) {
        _designAspect = aspect;
    }
}

glm::ivec4 Renderer::Letterbox(glm::ivec2 drawable, float aspect) {
    if (drawable.x <= 0 || drawable.y <= 0 || !(aspect > 0) || !std::isfinite(aspect)) {
        return {0, 0, std::max(0, drawable.x), std::max(0, drawable.y)};
    }
    const float w = static_cast<float>(drawable.x), h = static_cast<float>(drawable.y);
    if (w / h > aspect) {
        const int pw = std::clamp(static_cast<int>(std::lround(h * aspect)), 1, drawable.x);
        return {(drawable.x - pw) / 2, 0, pw, drawable.y};
    }
    const int ph = std::clamp(static_cast<int>(std::lround(w / aspect)), 1, drawable.y);
    return {0, (drawable.y - ph) / 2, drawable.x, ph};
}

glm::vec2 Renderer::DrawableToScreen(glm::vec2 p, glm::ivec2 drawable, glm::ivec2 screen) const {
    const glm::ivec4 rect = PictureRect(drawable);
    if (rect.z <= 0 || rect.w <= 0) {
        return p;
    }
    return {(p.x - static_cast<float>(rect.x)) / static_cast<float>(rect.z) *
                static_cast<float>(screen.x),
            (p.y - static_cast<float>(rect.y)) / static_cast<float>(rect.w) *
                static_cast<float>(screen.y)};
}

void Renderer::Impl::ClearUncovered(glm::ivec2 drawable, glm::ivec4 rect, const Camera* camera) {
    // The window has colour only (the world's depth is its own). One whole-surface clear: a
    // software rasteriser defers that into its tiles but fills a scissored one by hand.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, drawable.x, drawable.y);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (!camera || rect != glm::ivec4(0, 0, drawable.x, drawable.y)) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glViewport(rect.x, rect.y, rect.z, rect.w);
    glScissor(rect.x, rect.y, rect.z, rect.w);
    glEnable(GL_SCISSOR_TEST);
}

void Renderer::Impl::Gather(Scene& scene, const Camera* camera) {
    meshes.Clear();
    flat.Clear();
    text.Clear();
    // Moving bodies are drawn between their last two physics steps, so motion is smooth
    // whatever the display's rate.
    const uint64_t step = scene.Time().physicsSteps;
    const float fraction = scene.Time().stepFraction;
    // Under an orthographic camera, its view direction: faces square to it have no area.
    // Zero for a perspective camera, which sees such faces.
    const glm::vec3 orthographicView = camera && camera->orthographic
                                           ? camera->Object().Rotation() * glm::vec3(0, 0, 1)
                                           : glm::vec3(0.0f);
    for (Component* c : scene.LiveComponents()) {
        if (!c || !c->IsActiveAndEnabled()) {
            continue;
        }
        if (auto* mesh = dynamic_cast<const MeshRenderer*>(c)) {
            if (camera) {
                meshes.Add(*mesh, step, fraction, orthographicView);
            }
        } else if (auto* sprite = dynamic_cast<const SpriteRenderer*>(c)) {
            flat.Add(*sprite);
        } else if (auto* effect = dynamic_cast<const ParticleEffect*>(c)) {
            flat.Add(*effect);
        } else if (auto* label = dynamic_cast<const TextLabel*>(c)) {
            text.Add(*label);
        } else if (auto* worldText = dynamic_cast<const WorldText*>(c)) {
            text.Add(*worldText);
        }
    }
}

void Renderer::Impl::DrawOverlayPasses(UiRenderer& ui, glm::ivec4 viewport, glm::ivec2 picture,
                                       bool intoTransparent) {
    glViewport(viewport.x, viewport.y, viewport.z, viewport.w);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    if (intoTransparent) {
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    text.DrawWorldText(picture);
    text.DrawLabels(picture);
    ui.DrawPrepared(viewport, picture);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void Renderer::Impl::OverlayKey(const std::vector<UiVertex>& ui, uint64_t uiGeneration) {
    overlayKey.clear();
    AppendKey(overlayKey, text.WorldTextVertices());
    AppendKey(overlayKey, text.LabelVertices());
    AppendKey(overlayKey, ui);
    AppendKeyBytes(overlayKey, &uiGeneration, sizeof uiGeneration);
    overlayBoxes.clear();
    for (const auto* vertices : {&text.WorldTextVertices(), &text.LabelVertices()}) {
        AddTriangleBoxes(
            vertices->size(), [&](size_t i) { return (*vertices)[i].position; }, overlayBoxes);
    }
    AddTriangleBoxes(
        ui.size(), [&](size_t i) { return ui[i].position; }, overlayBoxes);
}

void Renderer::Draw(Scene& scene, glm::ivec2 drawable) {
    Impl& r = *_impl;
    _stats = {};
    if (drawable.x <= 0 || drawable.y <= 0) {
        DebugLines::Clear();
        return;
    }
    if (_designAspect <= 0) {
        SetDesignAspect(static_cast<float>(drawable.x) / static_cast<float>(drawable.y));
    }
    const glm::ivec4 rect = PictureRect(drawable);
    const Camera* camera = scene.MainCamera();
    Impl::ClearUncovered(drawable, rect, camera);
    r.Gather(scene, camera);
    if (camera) {
        _stats.worldScale = _scale.Current();
        const glm::ivec2 size = glm::max(
            glm::ivec2(glm::round(glm::vec2(rect.z, rect.w) * _stats.worldScale)), glm::ivec2(1));
        r.world.Begin(size, camera->backgroundColor);
        // The scenery behind every opaque mesh, with no depth; opaque meshes; the other
        // sprites behind everything; see-through meshes over them; the other sprites and
        // particles, tested against the meshes' depth but not writing it (flat things never
        // hide each other, their order does); debug lines over all.
        const RenderView view = RenderView::Of(*camera);
        r.meshes.Prepare(view);
        r.flat.Fill(view, scene.Time().physicsSteps, scene.Time().stepFraction, _stats);
        glDisable(GL_DEPTH_TEST);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        r.flat.DrawBackdrop(view, r.meshes.FarthestOpaque(), _stats);
        glDisable(GL_BLEND);
        r.world.UseDepth();
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        r.meshes.DrawOpaque(_stats);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        r.flat.DrawScenery(view);
        r.meshes.DrawTransparent(_stats);
        r.flat.DrawSprites(view);
        glDisable(GL_DEPTH_TEST);
        r.flat.DrawLines(view);
        r.text.BuildWorldText(view, rect, _stats);
    } else {
        r.text.ClearWorldText();
    }
    DebugLines::Clear();
    r.text.BuildLabels(rect, _stats);
    const std::vector<UiVertex>& ui = _ui->Prepare(scene, rect);
    const glm::ivec2 picture{rect.z, rect.w};
    if (camera) {
        r.OverlayKey(ui, _ui->TextureGeneration());
        r.stillFrames = r.overlayKey == r.lastOverlayKey ? r.stillFrames + 1 : 0;
        r.lastOverlayKey = r.overlayKey;
    }
    if (camera && _scale.Step() == RenderScale::kStepCount - 1 && _stats.worldScale < 1.0f &&
        r.stillFrames < Impl::kStillFrames) {
        // At the lowest step, text and interface that change from frame to frame are scaled
        // with the world rather than drawn again at full resolution every frame: drawn into
        // the world's picture before it is laid on the window. Once they hold still they are
        // drawn again into their own picture and kept, which costs less than this every
        // frame. The kept picture is untouched here, and its key says what it holds.
        const glm::ivec2 size =
            glm::max(glm::ivec2(glm::round(glm::vec2(picture) * _stats.worldScale)), glm::ivec2(1));
        r.DrawOverlayPasses(*_ui, {0, 0, size.x, size.y}, picture, false);
        r.world.End(rect);
        _stats.overlay = Stats::OverlayTypes::InWorld;
    } else if (camera) {
        r.world.End(rect);
        if (r.overlay.Changed(picture, r.overlayKey)) {
            r.overlay.BeginRedraw();
            r.DrawOverlayPasses(*_ui, {0, 0, picture.x, picture.y}, picture, true);
            r.overlay.EndRedraw(r.overlayBoxes);
            _stats.overlay = Stats::OverlayTypes::Redrawn;
        } else {
            _stats.overlay = Stats::OverlayTypes::Kept;
        }
        r.overlay.Composite(rect);
        _stats.overlayTiles = r.overlay.LaidTiles();
    } else {
        // No world to lay it over: straight onto the window.
        r.DrawOverlayPasses(*_ui, rect, picture, false);
        _stats.overlay = Stats::OverlayTypes::Direct;
    }
    if (camera && r.flat.HasOverInterface()) {
        // Particles over the interface: straight onto the picture at full resolution.
        glViewport(rect.x, rect.y, rect.z, rect.w);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        r.flat.DrawOverInterface(RenderView::Of(*camera));
    }

    // Leave the state as a plain clear-and-present loop expects it.
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glViewport(0, 0, drawable.x, drawable.y);
}

}  // namespace host
