/*
 * Turns a scene's laid-out interface into one list of triangles and draws it with a single shader
 * that samples a picture texture and a font texture. Prepare collects the elements, takes what the
 * workers made, rasterises the pictures again if the scale has moved, and fills the vertex list;
 * DrawPrepared uploads and draws that list, so it must follow a Prepare. Prepare also touches GL
 * when it uploads textures. Each such upload advances the texture generation.
 */
#include "host/render/UiRenderer.h"

#include <chrono>
#include <cmath>
#include <cstddef>
#include <vector>

#include "host/Log.h"
#include "host/data/AssetLibrary.h"
#include "host/platform/Worker.h"
#include "host/render/BakedFont.h"
#include "host/render/FontAtlas.h"
#include "host/render/GlObjects.h"
#include "host/render/PictureAtlas.h"
#include "host/render/UiGeometry.h"
#include "host/render/UiShaders.h"
#include "host/scene/Scene.h"
#include "host/ui/Image.h"
#include "host/ui/UiCanvas.h"
#include "host/ui/UiText.h"

namespace host {

namespace {

// The offset is passed as a pointer because GL reads it relative to the buffer bound to
// GL_ARRAY_BUFFER, so that buffer and the vertex array must be bound before the call.
void Attribute(GLuint index, GLint size, size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<const void*>(offset));
}

// A picture scale this close to the one rasterised needs no new pictures.
constexpr float kRasterTolerance = 0.02f;

}  // namespace

// Holds the GL objects, the two worker jobs and the frame's scratch lists. `capacity` is the byte
// size last allocated for `buffer`, and `sprites` holds plain pointers, so the sprites must
// outlive their use here.
struct UiRenderer::Impl {
    gl::Program program;
    GLint pictureSize = -1, picturesUnit = -1, fontUnit = -1;
    gl::VertexArray vao;
    gl::Buffer buffer;
    size_t capacity = 0;
    Job<BakedFont> fontMaking;
    std::unique_ptr<FontAtlas> font;
    gl::Texture fontTexture;
    Job<std::unique_ptr<PictureAtlas>> picturesMaking;
    PictureAtlas pictures;
    gl::Texture pictureTexture;
    std::vector<const Sprite*> sprites;
    std::filesystem::path dataDir;
    std::vector<UiElement> elements;
    std::vector<UiVertex> vertices;  // this frame's, from Prepare

    // The font, once: baked on the worker, uploaded here. True when it was uploaded now.
    bool TakeFont() {
        if (!fontMaking.Valid()) {
            return false;
        }
        try {
            BakedFont baked = fontMaking.Get();
            font = std::move(baked.atlas);
            fontTexture = gl::MakeMipmappedR8Texture(baked.mipmaps, font->Width(), font->Height());
        } catch (const std::exception& e) {
            WarnLog(std::string(e.what()) + "; the user interface's text is not drawn");
        }
        // If Get throws, the font stays null and the result is false, so the texture generation
        // does not advance.
        return font != nullptr;
    }

    // Pictures for this scale: the worker's when it made them for it, else made now.
    void TakePictures(float pixelsPerUnit, Stats& stats) {
        // The clock starts before the worker's result is fetched, so time spent waiting for it
        // counts in the statistic.
        const auto start = std::chrono::steady_clock::now();
        if (picturesMaking.Valid()) {
            pictures = std::move(*picturesMaking.Get());
        }
        // Built is tested first, so the division is reached just for an atlas that has a scale.
        // With pictures made for 2.0, a request for 2.03 is 1.5% off and keeps them, while 2.05 is
        // 2.5% off and rasterises them anew.
        if (!pictures.Built() ||
            std::abs(pixelsPerUnit / pictures.PixelsPerUnit() - 1.0f) > kRasterTolerance) {
            pictures.Build(sprites, dataDir, pixelsPerUnit);
        }
        const RasterImage& image = pictures.Pixels();
        if (!pictureTexture) {
            pictureTexture = gl::MakeTexture();
        }
        glBindTexture(GL_TEXTURE_2D, pictureTexture.Id());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // The storage is specified afresh because a new scale can change the atlas's size. A null
        // pointer for an empty picture allocates without reading any pixels.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, image.rgba.empty() ? nullptr : image.rgba.data());
        // There are no mipmaps here, and GL's default minifying filter needs them, so without this
        // line the texture would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        stats.rasterMilliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
    }
};

UiRenderer::UiRenderer(Job<BakedFont> font) : _impl(std::make_unique<Impl>()) {
    Impl& r = *_impl;
    r.program =
        gl::MakeProgram("the user interface shader", shaders::kUiVertex, shaders::kUiFragment);
    r.pictureSize = glGetUniformLocation(r.program.Id(), "uPictureSize");
    r.picturesUnit = glGetUniformLocation(r.program.Id(), "uPictures");
    r.fontUnit = glGetUniformLocation(r.program.Id(), "uFont");
    r.vao = gl::MakeVertexArray();
    r.buffer = gl::MakeBuffer();
    // The vertex array records the buffer along with each attribute, so later reallocating the
    // storage of that same buffer needs no new attribute setup.
    glBindVertexArray(r.vao.Id());
    glBindBuffer(GL_ARRAY_BUFFER, r.buffer.Id());
    Attribute(0, 2, offsetof(UiVertex, position));
    Attribute(1, 2, offsetof(UiVertex, uv));
    Attribute(2, 4, offsetof(UiVertex, color));
    Attribute(3, 2, offsetof(UiVertex, local));
    Attribute(4, 4, offsetof(UiVertex, shape));
    Attribute(5, 1, offsetof(UiVertex, mode));
    Attribute(6, 1, offsetof(UiVertex, grey));
    glBindVertexArray(0);
    r.fontMaking = std::move(font);
}

// The workers are waited for (or dropped unrun), so none outlives the sprites it reads.
UiRenderer::~UiRenderer() {
    _impl->fontMaking = {};
    _impl->picturesMaking = {};
}

void UiRenderer::SetPictures(const AssetLibrary& assets, float pixelsPerUnit) {
    Impl& r = *_impl;
    // An earlier job may still be reading the previous sprites, so it has to finish before the
    // list is replaced.
    r.picturesMaking.Wait();
    r.sprites = assets.Sprites();
    r.dataDir = assets.DataDir();
    r.pictures = PictureAtlas();
    if (pixelsPerUnit > 0) {
        // The list and the directory are captured by value, so the worker never reads Impl's
        // fields while the main thread uses them. The sprites themselves are still shared through
        // their pointers.
        r.picturesMaking = Job<std::unique_ptr<PictureAtlas>>::Start(
            [sprites = r.sprites, dir = r.dataDir, pixelsPerUnit] {
                auto atlas = std::make_unique<PictureAtlas>();
                atlas->Build(sprites, dir, pixelsPerUnit);
                return atlas;
            });
    }
}

void UiRenderer::Draw(Scene& scene, glm::ivec4 rect) {
    if (!Prepare(scene, rect).empty()) {
        DrawPrepared(rect, {rect.z, rect.w});
    }
}

// The returned reference is to the stored list, which the next Prepare overwrites. The list is
// cleared before the early returns, so a picture or screen without area, or a scene without
// elements, leaves DrawPrepared nothing to draw.
const std::vector<UiVertex>& UiRenderer::Prepare(Scene& scene, glm::ivec4 rect) {
    Impl& r = *_impl;
    _stats.quads = 0;
    _stats.glyphs = 0;
    r.vertices.clear();
    const glm::ivec2 screen = scene.ScreenSize();
    if (rect.z <= 0 || rect.w <= 0 || screen.x <= 0 || screen.y <= 0) {
        return r.vertices;
    }
    UiLayout::Collect(scene, r.elements);
    if (r.elements.empty()) {
        return r.vertices;
    }
    // For a screen 1000 high and a picture 1500 high this is 1.5; a canvas at 2 screen pixels per
    // unit then needs pictures at 3 pixels per unit.
    const float toPicture = static_cast<float>(rect.w) / static_cast<float>(screen.y);
    // Pictures are rasterised for the first canvas's scale, which the scene data's canvas sets.
    const float pixelsPerUnit = r.elements.front().pixelsPerUnit * toPicture;
    if (r.TakeFont()) {
        ++_textureGeneration;
    }
    // A pending job is taken even when the current atlas would fit, so this call can block until
    // the worker is done.
    if (r.picturesMaking.Valid() || !r.pictures.Built() ||
        std::abs(pixelsPerUnit / r.pictures.PixelsPerUnit() - 1.0f) > kRasterTolerance) {
        r.TakePictures(pixelsPerUnit, _stats);
        ++_textureGeneration;
    }
    // Built after the font and pictures are taken, because it keeps pointers to both. A null font
    // makes it skip UiText.
    UiGeometry geometry(toPicture, &r.pictures, r.font.get());
    // Triangles are appended in element order, then component order, and with no depth test that
    // order decides what lies on top.
    for (const UiElement& e : r.elements) {
        if (e.opacity <= 0.0f) {
            continue;
        }
        for (const auto& c : e.object->Components()) {
            if (!c->IsActiveAndEnabled()) {
                continue;
            }
            if (const auto* image = dynamic_cast<const Image*>(c.get())) {
                geometry.Add(e, *image);
            } else if (const auto* text = dynamic_cast<const UiText*>(c.get())) {
                geometry.Add(e, *text);
            }
        }
    }
    r.vertices = geometry.Vertices();
    // Six vertices make a quad, so a nine-slice picture can count as up to nine.
    _stats.quads = static_cast<int>(r.vertices.size() / 6);
    _stats.glyphs = geometry.Glyphs();
    return r.vertices;
}

// Vertices are in pixels of `pictureSize`, and the viewport alone decides where they land: a 1000
// x 500 picture in a 500 x 250 viewport is drawn at half size.
void UiRenderer::DrawPrepared(glm::ivec4 viewport, glm::ivec2 pictureSize) {
    Impl& r = *_impl;
    const auto& vertices = r.vertices;
    if (vertices.empty()) {
        return;
    }
    glViewport(viewport.x, viewport.y, viewport.z, viewport.w);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // The shader's output is already premultiplied by alpha, so the source factor is one; the
    // usual source-alpha factor would darken soft edges.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(r.program.Id());
    glUniform2f(r.pictureSize, static_cast<float>(pictureSize.x),
                static_cast<float>(pictureSize.y));
    glUniform1i(r.picturesUnit, 0);
    glUniform1i(r.fontUnit, 1);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, r.pictureTexture.Id());
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, r.fontTexture.Id());
    // Unit 0 is made active again so that later texture binds do not land on the font's unit.
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(r.vao.Id());
    glBindBuffer(GL_ARRAY_BUFFER, r.buffer.Id());
    const size_t bytes = vertices.size() * sizeof(UiVertex);
    if (bytes > r.capacity) {
        // Half as much again is reserved so that small growth does not reallocate: 20000 bytes
        // reserve 30000, and a later 29000 fits. The floor of 16384 covers small interfaces.
        r.capacity = std::max(bytes + bytes / 2, size_t{16384});
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(r.capacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
    // Leaves straight-alpha blending set for whatever draws next; blending stays on and the depth
    // test stays off.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace host
