#include "host/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>
#include <map>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "host/Log.h"
#include "host/particles/ParticleEffect.h"
#include "host/render/Camera.h"
#include "host/render/DebugLines.h"
#include "host/render/FontAtlas.h"
#include "host/render/GlObjects.h"
#include "host/render/MeshBuilder.h"
#include "host/render/MeshRenderer.h"
#include "host/render/OverlayTarget.h"
#include "host/render/SceneryCut.h"
#include "host/render/Shaders.h"
#include "host/render/Sprite.h"
#include "host/render/SpriteRenderer.h"
#include "host/render/TextLabel.h"
#include "host/render/UiRenderer.h"
#include "host/render/WorldTarget.h"
#include "host/render/WorldText.h"

namespace host {

namespace {

struct FlatVertex {
    glm::vec3 position;
    glm::vec4 color;
    glm::vec2 uv;
    float edge;  // 0: a filled quad; else a disc whose rim fades over this share of its radius
};

constexpr float kParticleEdge = 0.4f;      // soft puffs
constexpr float kRoundSpriteEdge = 1e-4f;  // a crisp rim, smoothed over a pixel and a half

struct TextVertex {
    glm::vec2 position;
    glm::vec2 uv;
    glm::vec4 color;
};

// One object's share of an instanced mesh draw.
struct Instance {
    glm::mat4 model;
    glm::mat3 normal;
    glm::vec4 color;
};

struct GpuMesh {
    gl::VertexArray vao;
    gl::Buffer vertices;
    gl::Buffer indices;
    GLsizei count = 0;
};

// A vertex array over one stream buffer that is refilled every frame.
struct Stream {
    gl::VertexArray vao;
    gl::Buffer buffer;
    size_t capacity = 0;  // bytes
};

// Refills the buffer bound to GL_ARRAY_BUFFER, growing it only when the data outgrows it:
// reallocating every frame costs a software driver fresh pages each time.
void Refill(size_t& capacity, const void* data, size_t bytes) {
    if (bytes > capacity) {
        capacity = std::max(bytes + bytes / 2, size_t{4096});
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

void Attribute(GLuint index, GLint size, GLsizei stride, size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offset));
}

// Columns of the cofactor matrix: the inverse transpose times the determinant. Unlike the
// inverse it exists for a scale of zero on some axis (flat scenery); the sign keeps normals
// outwards under a mirroring scale.
glm::mat3 NormalMatrix(const glm::mat4& model) {
    const glm::vec3 c0(model[0]), c1(model[1]), c2(model[2]);
    glm::mat3 m(glm::cross(c1, c2), glm::cross(c2, c0), glm::cross(c0, c1));
    return glm::dot(c0, glm::cross(c1, c2)) < 0 ? -m : m;
}

bool Mirrors(const glm::mat4& model) {
    return glm::determinant(glm::mat3(model)) < 0;
}

}  // namespace

struct Renderer::Impl {
    gl::Program lit;
    gl::Program flat;
    gl::Program plain;  // the flat vertices, their colour only: opaque scenery
    gl::Program text;
    struct {
        GLint viewProjection, toLight, up, cameraPosition, toCamera, orthographic;
    } litU{};
    struct {
        GLint viewProjection;
    } flatU{}, plainU{};
    struct {
        GLint pictureSize, atlas;
    } textU{};

    std::map<const Mesh*, GpuMesh> meshes;
    Stream flatStream;
    Stream textStream;
    std::unique_ptr<FontAtlas> font;
    gl::Texture atlas;

    // Reused every frame.
    std::vector<FlatVertex> flatVertices;
    std::vector<TextVertex> textVertices;       // being appended to
    std::vector<TextVertex> worldTextVertices;  // this frame's text placed in the world
    std::vector<TextVertex> labelVertices;      // this frame's TextLabels
    std::vector<FontAtlas::Quad> quads;
    std::vector<const SpriteRenderer*> sprites;
    std::vector<const ParticleEffect*> effects;
    std::vector<const TextLabel*> labels;
    std::vector<const WorldText*> worldTexts;
    // Where the flat stream's parts end: sprites of a negative sortingOrder (scenery behind
    // everything, drawn before see-through meshes); then the other sprites and particles;
    // the debug lines after them.
    // The flat stream: scenery, sprites and particles up to particleEnd, debug lines up to
    // linesEnd, then the particles drawn over the user interface.
    size_t behindEnd = 0, particleEnd = 0, linesEnd = 0;
    // Per scenery sprite, in stream order: whether it must blend. A plain opaque rectangle
    // (the sky's strips) is written without reading what lies under it, a large share of a
    // software rasteriser's fill.
    std::vector<bool> behindBlends;
    struct SceneryPiece {
        const SpriteRenderer* sprite;
        glm::mat4 model;
    };
    std::vector<SceneryPiece> scenery;  // the scenery sprites, in order
    std::vector<SceneryCut::Quad> sceneryQuads;
    uint64_t step = 0;  // the frame's physics step and the fraction past it
    float fraction = 0;
    struct MeshDraw {
        const GpuMesh* mesh;
        glm::mat4 model;
        glm::vec4 color;
        float depth;
        bool mirrored;
    };
    gl::Buffer instanceBuffer;
    size_t instanceCapacity = 0;
    std::vector<Instance> instances;
    std::vector<MeshDraw> opaque;
    std::vector<MeshDraw> transparent;
    std::vector<std::string> unknownPrimitives;  // warned about once each
    WorldTarget world;      // meshes, sprites, particles and debug lines, at the render scale
    OverlayTarget overlay;  // the text and the user interface, drawn again when they change
    std::vector<uint8_t> overlayKey;
    std::vector<glm::vec4> overlayBoxes;

    const GpuMesh& Upload(const Mesh& mesh) {
        auto it = meshes.find(&mesh);
        if (it != meshes.end()) {
            return it->second;
        }
        GpuMesh gpu{gl::MakeVertexArray(), gl::MakeBuffer(), gl::MakeBuffer(),
                    static_cast<GLsizei>(mesh.indices.size())};
        std::vector<glm::vec3> interleaved;
        interleaved.reserve(mesh.positions.size() * 2);
        for (size_t i = 0; i < mesh.positions.size(); ++i) {
            interleaved.push_back(mesh.positions[i]);
            interleaved.push_back(mesh.normals[i]);
        }
        glBindVertexArray(gpu.vao.Id());
        glBindBuffer(GL_ARRAY_BUFFER, gpu.vertices.Id());
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(interleaved.size() * sizeof(glm::vec3)),
                     interleaved.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices.Id());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint16_t)),
                     mesh.indices.data(), GL_STATIC_DRAW);
        Attribute(0, 3, 2 * sizeof(glm::vec3), 0);
        Attribute(1, 3, 2 * sizeof(glm::vec3), sizeof(glm::vec3));
        // Per-instance attributes read the shared instance buffer; Draw points them at each
        // run's first instance.
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer.Id());
        for (GLuint a = 2; a <= 9; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        glBindVertexArray(0);
        return meshes.emplace(&mesh, std::move(gpu)).first->second;
    }

    static void DrawArrays(GLenum mode, size_t first, size_t count) {
        if (count == 0) {
            return;
        }
        glDrawArrays(mode, static_cast<GLint>(first), static_cast<GLsizei>(count));
    }

    // Where the main camera looks from, for one frame.
    struct View {
        glm::mat4 viewProjection;
        glm::vec3 eyePosition, forward, right, up;
        bool orthographic;
    };
    static View ViewOf(const Camera& camera);

    // The steps of a frame, in order. The world's picture covers `rect` when there is a
    // camera; what it does not cover is cleared to black.
    void ClearUncovered(glm::ivec2 drawable, glm::ivec4 rect, const Camera* camera);
    // This frame's renderers, in creation order; meshes only with a camera.
    void Gather(Scene& scene, const Camera* camera);
    // Sorts the meshes and fills the instance buffer: opaque ones in runs of one mesh, then
    // see-through ones far to near.
    void PrepareMeshes(const View& view);
    void DrawMeshRuns(const std::vector<MeshDraw>& list, size_t firstInstance, Stats& stats);
    // Sprites (by sortingOrder), particles and debug lines, in one stream.
    void FillFlatStream(const View& view, Stats& stats);
    // One sprite's quad, the part `uv` (u0, v0, u1, v1) of it.
    void AppendSprite(const SpriteRenderer& s, const glm::mat4& model, glm::vec4 uv);
    static SceneryCut::Quad SceneryQuadOf(const SpriteRenderer& s, const glm::mat4& model,
                                          const View& view);
    void DrawFlatRange(const View& view, GLenum mode, size_t first, size_t end);
    // The scenery sprites, blending only where they need to; leaves blending on.
    void DrawScenery(const View& view);
    // This frame's TextLabels into labelVertices, in picture pixels.
    void BuildLabels(glm::ivec4 rect, Stats& stats);
    // Text placed in the world into worldTextVertices: over the world, under the labels.
    void BuildWorldText(const View& view, glm::ivec4 rect, Stats& stats);
    // The world's text, the labels and the user interface (prepared by `ui`) for a picture of
    // `picture`'s size into `viewport` of the bound framebuffer. Into a transparent picture
    // of their own, the alpha it keeps is what they cover, so the colour is premultiplied.
    void DrawOverlayPasses(UiRenderer& ui, glm::ivec4 viewport, glm::ivec2 picture,
                           bool intoTransparent);
    // What the overlay's picture shows this frame, and the boxes its drawing covers.
    void OverlayKey(const std::vector<UiVertex>& ui, uint64_t uiGeneration);
    // Text quads: the laid-out `quads` at `origin`, widened by `stretch`, into textVertices.
    void AppendGlyphs(glm::vec2 origin, float stretch, const glm::vec4& color);
    // One draw of `vertices` for a picture of `picture`'s size.
    void FlushText(glm::ivec2 picture, const std::vector<TextVertex>& vertices);
};

Renderer::Renderer() : Renderer(Options{}) {}

Renderer::Renderer(const Options& options)
    : _impl(std::make_unique<Impl>()), _ui(std::make_unique<UiRenderer>(options.uiFontFile)) {
    Impl& r = *_impl;
    r.lit = gl::MakeProgram("the lit mesh shader", shaders::kLitVertex, shaders::kLitFragment);
    r.flat = gl::MakeProgram("the flat shader", shaders::kFlatVertex, shaders::kFlatFragment);
    r.plain = gl::MakeProgram("the plain shader", shaders::kFlatVertex, shaders::kLitFragment);
    r.text = gl::MakeProgram("the text shader", shaders::kTextVertex, shaders::kTextFragment);
    const GLuint lit = r.lit.Id();
    r.litU = {glGetUniformLocation(lit, "uViewProjection"),
              glGetUniformLocation(lit, "uToLight"),
              glGetUniformLocation(lit, "uUp"),
              glGetUniformLocation(lit, "uCameraPosition"),
              glGetUniformLocation(lit, "uToCamera"),
              glGetUniformLocation(lit, "uOrthographic")};
    r.instanceBuffer = gl::MakeBuffer();
    r.flatU = {glGetUniformLocation(r.flat.Id(), "uViewProjection")};
    r.plainU = {glGetUniformLocation(r.plain.Id(), "uViewProjection")};
    r.textU = {glGetUniformLocation(r.text.Id(), "uPictureSize"),
               glGetUniformLocation(r.text.Id(), "uAtlas")};

    r.flatStream = {gl::MakeVertexArray(), gl::MakeBuffer()};
    glBindVertexArray(r.flatStream.vao.Id());
    glBindBuffer(GL_ARRAY_BUFFER, r.flatStream.buffer.Id());
    Attribute(0, 3, sizeof(FlatVertex), offsetof(FlatVertex, position));
    Attribute(1, 4, sizeof(FlatVertex), offsetof(FlatVertex, color));
    Attribute(2, 2, sizeof(FlatVertex), offsetof(FlatVertex, uv));
    Attribute(3, 1, sizeof(FlatVertex), offsetof(FlatVertex, edge));
    r.textStream = {gl::MakeVertexArray(), gl::MakeBuffer()};
    glBindVertexArray(r.textStream.vao.Id());
    glBindBuffer(GL_ARRAY_BUFFER, r.textStream.buffer.Id());
    Attribute(0, 2, sizeof(TextVertex), offsetof(TextVertex, position));
    Attribute(1, 2, sizeof(TextVertex), offsetof(TextVertex, uv));
    Attribute(2, 4, sizeof(TextVertex), offsetof(TextVertex, color));
    glBindVertexArray(0);

    try {
        r.font = std::make_unique<FontAtlas>(options.fontFile);
    } catch (const std::exception& e) {
        WarnLog(std::string(e.what()) + "; text is not drawn");
    }
    if (r.font) {
        r.atlas = gl::MakeTexture();
        glBindTexture(GL_TEXTURE_2D, r.atlas.Id());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl::UploadMipmappedR8(r.font->Bitmap(), r.font->Width(), r.font->Height());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

// The GL objects go with the Impl, while the context is still current.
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
    opaque.clear();
    transparent.clear();
    sprites.clear();
    effects.clear();
    labels.clear();
    worldTexts.clear();
    // Moving bodies are drawn between their last two physics steps, so motion is smooth
    // whatever the display's rate.
    step = scene.Time().physicsSteps;
    fraction = scene.Time().stepFraction;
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
            if (!camera) {
                continue;
            }
            const auto primitive = MeshBuilder::Parse(mesh->primitive);
            if (!primitive) {
                if (std::find(unknownPrimitives.begin(), unknownPrimitives.end(),
                              mesh->primitive) == unknownPrimitives.end()) {
                    unknownPrimitives.push_back(mesh->primitive);
                    WarnLog("no primitive named \"" + mesh->primitive + "\" (on " +
                            c->Object().Name() + "); it is not drawn");
                }
                continue;
            }
            const glm::mat4 model = glm::scale(
                glm::translate(c->Object().DrawLocalToWorld(step, fraction), mesh->offset) *
                    glm::mat4_cast(mesh->rotation),
                MeshBuilder::ScaleOf(*primitive, mesh->size));
            const unsigned omit = MeshBuilder::EdgeOnFaces(*primitive, model, orthographicView);
            const MeshBuilder::Shape shape =
                MeshBuilder::Build(*primitive, mesh->size, mesh->segments, omit);
            MeshDraw d{&Upload(*shape.mesh), model, mesh->color, 0.0f, Mirrors(model)};
            (mesh->color.a < 0.999f ? transparent : opaque).push_back(d);
        } else if (auto* sprite = dynamic_cast<const SpriteRenderer*>(c)) {
            sprites.push_back(sprite);
        } else if (auto* effect = dynamic_cast<const ParticleEffect*>(c)) {
            effects.push_back(effect);
        } else if (auto* label = dynamic_cast<const TextLabel*>(c)) {
            labels.push_back(label);
        } else if (auto* worldText = dynamic_cast<const WorldText*>(c)) {
            worldTexts.push_back(worldText);
        }
    }
}

Renderer::Impl::View Renderer::Impl::ViewOf(const Camera& camera) {
    const SceneObject& eye = camera.Object();
    const glm::vec3 eyePosition = eye.Position();
    const glm::quat eyeRotation = eye.Rotation();
    // The camera looks along its +z with +y up; GL's eye space looks along -z.
    const glm::mat4 view = glm::scale(glm::mat4(1.0f), {1.0f, 1.0f, -1.0f}) *
                           glm::mat4_cast(glm::inverse(eyeRotation)) *
                           glm::translate(glm::mat4(1.0f), -eyePosition);
    const float aspect = camera.Aspect();
    glm::mat4 projection;
    if (camera.orthographic) {
        const float hh = camera.orthographicSize, hw = hh * aspect;
        projection = glm::ortho(-hw, hw, -hh, hh, camera.nearClip, camera.farClip);
    } else {
        projection = glm::perspective(glm::radians(camera.fieldOfView), aspect,
                                      std::max(camera.nearClip, 1e-4f), camera.farClip);
    }
    const glm::mat4 viewProjection = projection * view;
    const glm::vec3 forward = eyeRotation * glm::vec3(0, 0, 1);
    const glm::vec3 right = eyeRotation * glm::vec3(1, 0, 0);
    const glm::vec3 up = eyeRotation * glm::vec3(0, 1, 0);
    return {viewProjection, eyePosition, forward, right, up, camera.orthographic};
}

void Renderer::Impl::PrepareMeshes(const View& view) {
    const auto& [viewProjection, eyePosition, forward, right, up, orthographic] = view;
    // From the upper left, in front: faces towards the camera and up are lit.
    const glm::vec3 toLight = glm::normalize(-forward * 0.55f + up * 0.7f - right * 0.45f);

    glUseProgram(lit.Id());
    glUniformMatrix4fv(litU.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform3fv(litU.toLight, 1, glm::value_ptr(toLight));
    glUniform3fv(litU.up, 1, glm::value_ptr(up));
    glUniform3fv(litU.cameraPosition, 1, glm::value_ptr(eyePosition));
    const glm::vec3 toCamera = -forward;
    glUniform3fv(litU.toCamera, 1, glm::value_ptr(toCamera));
    glUniform1i(litU.orthographic, orthographic ? 1 : 0);
    for (auto& d : transparent) {
        d.depth = glm::dot(glm::vec3(d.model[3]) - eyePosition, forward);
    }
    std::stable_sort(transparent.begin(), transparent.end(),
                     [](const auto& a, const auto& b) { return a.depth > b.depth; });
    // Opaque objects in runs of one mesh and winding: one instanced draw per run. A draw
    // call costs far more than its vertices on a software rasteriser.
    std::stable_sort(opaque.begin(), opaque.end(), [](const auto& a, const auto& b) {
        return std::tie(a.mesh, a.mirrored) < std::tie(b.mesh, b.mirrored);
    });
    instances.clear();
    for (const auto* list : {&opaque, &transparent}) {
        for (const auto& d : *list) {
            instances.push_back({d.model, NormalMatrix(d.model), d.color});
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer.Id());
    Refill(instanceCapacity, instances.data(), instances.size() * sizeof(Instance));
}

void Renderer::Impl::DrawMeshRuns(const std::vector<MeshDraw>& list, size_t firstInstance,
                                  Stats& stats) {
    if (list.empty()) {
        return;
    }
    glUseProgram(lit.Id());
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The instance attributes below read the buffer bound here.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer.Id());
    for (size_t i = 0; i < list.size();) {
        size_t end = i + 1;
        while (end < list.size() && list[end].mesh == list[i].mesh &&
               list[end].mirrored == list[i].mirrored) {
            ++end;
        }
        // The view mirrors z, so outside faces wind clockwise on screen.
        glFrontFace(list[i].mirrored ? GL_CCW : GL_CW);
        glBindVertexArray(list[i].mesh->vao.Id());
        const size_t base = (firstInstance + i) * sizeof(Instance);
        for (GLuint c = 0; c < 4; ++c) {
            glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<const void*>(base + offsetof(Instance, model) +
                                                                c * sizeof(glm::vec4)));
        }
        for (GLuint c = 0; c < 3; ++c) {
            glVertexAttribPointer(6 + c, 3, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<const void*>(base + offsetof(Instance, normal) +
                                                                c * sizeof(glm::vec3)));
        }
        glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<const void*>(base + offsetof(Instance, color)));
        glDrawElementsInstanced(GL_TRIANGLES, list[i].mesh->count, GL_UNSIGNED_SHORT, nullptr,
                                static_cast<GLsizei>(end - i));
        stats.meshes += static_cast<int>(end - i);
        stats.meshTriangles += static_cast<int>(end - i) * list[i].mesh->count / 3;
        ++stats.meshDrawCalls;
        i = end;
    }
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
}

void Renderer::Impl::AppendSprite(const SpriteRenderer& s, const glm::mat4& model, glm::vec4 uv) {
    const glm::vec2 size = s.DrawSize();
    const glm::vec2 pivot = s.sprite ? s.sprite->pivot : glm::vec2(0.5f);
    const float edge = s.round ? kRoundSpriteEdge : 0.0f;
    auto corner = [&](float u, float v) {
        const glm::vec4 local((u - pivot.x) * size.x, (v - pivot.y) * size.y, 0, 1);
        return FlatVertex{glm::vec3(model * local), s.color, {u, v}, edge};
    };
    const FlatVertex a = corner(uv.x, uv.y), b = corner(uv.z, uv.y), c = corner(uv.z, uv.w),
                     d = corner(uv.x, uv.w);
    flatVertices.insert(flatVertices.end(), {a, b, c, a, c, d});
}

SceneryCut::Quad Renderer::Impl::SceneryQuadOf(const SpriteRenderer& s, const glm::mat4& model,
                                               const View& view) {
    const glm::vec2 size = s.DrawSize();
    const glm::vec2 pivot = s.sprite ? s.sprite->pivot : glm::vec2(0.5f);
    auto world = [&](float u, float v) {
        return glm::vec3(model * glm::vec4((u - pivot.x) * size.x, (v - pivot.y) * size.y, 0, 1));
    };
    auto onView = [&](glm::vec3 p) {
        return glm::vec2(glm::dot(p - view.eyePosition, view.right),
                         glm::dot(p - view.eyePosition, view.up));
    };
    SceneryCut::Quad q;
    q.origin = onView(world(0, 0));
    const glm::vec2 alongU = onView(world(1, 0)) - q.origin;
    const glm::vec2 alongV = onView(world(0, 1)) - q.origin;
    q.extent = {alongU.x, alongV.y};
    q.depth = glm::dot(world(0.5f, 0.5f) - view.eyePosition, view.forward);
    q.opaque = !s.round && s.color.a >= 1.0f;
    constexpr float kSlant = 1e-4f;
    q.aligned = view.orthographic && std::abs(alongU.y) <= kSlant * std::abs(alongU.x) &&
                std::abs(alongV.x) <= kSlant * std::abs(alongV.y);
    return q;
}

void Renderer::Impl::FillFlatStream(const View& view, Stats& stats) {
    flatVertices.clear();
    std::stable_sort(sprites.begin(), sprites.end(), [](const auto* a, const auto* b) {
        return a->sortingOrder < b->sortingOrder;
    });
    // Sorted: the scenery (a negative sortingOrder) comes first, cut to what shows.
    scenery.clear();
    sceneryQuads.clear();
    size_t next = 0;
    for (; next < sprites.size() && sprites[next]->sortingOrder < 0; ++next) {
        const SpriteRenderer& s = *sprites[next];
        const glm::vec2 size = s.DrawSize();
        if (size.x != 0 && size.y != 0) {
            scenery.push_back({&s, s.Object().DrawLocalToWorld(step, fraction)});
            sceneryQuads.push_back(SceneryQuadOf(s, scenery.back().model, view));
            ++stats.sprites;
        }
    }
    SceneryCut::Apply(sceneryQuads);
    behindBlends.clear();
    for (size_t i = 0; i < scenery.size(); ++i) {
        if (!sceneryQuads[i].Empty()) {
            AppendSprite(*scenery[i].sprite, scenery[i].model, sceneryQuads[i].uv);
            behindBlends.push_back(!sceneryQuads[i].opaque);
        }
    }
    behindEnd = flatVertices.size();
    for (; next < sprites.size(); ++next) {
        const SpriteRenderer& s = *sprites[next];
        const glm::vec2 size = s.DrawSize();
        if (size.x != 0 && size.y != 0) {
            AppendSprite(s, s.Object().DrawLocalToWorld(step, fraction), {0, 0, 1, 1});
            ++stats.sprites;
        }
    }
    auto appendParticles = [&](bool overInterface) {
        for (const ParticleEffect* e : effects) {
            if (e->overInterface != overInterface) {
                continue;
            }
            const float edge = e->round ? kParticleEdge : 0.0f;
            for (const auto& p : e->Particles()) {
                const glm::vec4 color = e->ColorOf(p);
                const float half = e->SizeOf(p) * 0.5f;
                const glm::vec3 rx = view.right * half, uy = view.up * half;
                const FlatVertex a{p.position - rx - uy, color, {0, 0}, edge};
                const FlatVertex b{p.position + rx - uy, color, {1, 0}, edge};
                const FlatVertex c{p.position + rx + uy, color, {1, 1}, edge};
                const FlatVertex d{p.position - rx + uy, color, {0, 1}, edge};
                flatVertices.insert(flatVertices.end(), {a, b, c, a, c, d});
                ++stats.particles;
            }
        }
    };
    appendParticles(false);
    particleEnd = flatVertices.size();
    if (DebugLines::Enabled()) {
        for (const auto& line : DebugLines::Lines()) {
            flatVertices.push_back({line.from, line.color, {0, 0}, 0});
            flatVertices.push_back({line.to, line.color, {0, 0}, 0});
            ++stats.lines;
        }
    }
    linesEnd = flatVertices.size();
    appendParticles(true);
    glBindBuffer(GL_ARRAY_BUFFER, flatStream.buffer.Id());
    Refill(flatStream.capacity, flatVertices.data(), flatVertices.size() * sizeof(FlatVertex));
}

void Renderer::Impl::DrawScenery(const View& view) {
    for (size_t i = 0; i < behindBlends.size();) {
        size_t end = i + 1;
        while (end < behindBlends.size() && behindBlends[end] == behindBlends[i]) {
            ++end;
        }
        if (behindBlends[i]) {
            glEnable(GL_BLEND);
            DrawFlatRange(view, GL_TRIANGLES, i * 6, end * 6);
        } else {
            glDisable(GL_BLEND);
            glUseProgram(plain.Id());
            glUniformMatrix4fv(plainU.viewProjection, 1, GL_FALSE,
                               glm::value_ptr(view.viewProjection));
            glBindVertexArray(flatStream.vao.Id());
            DrawArrays(GL_TRIANGLES, i * 6, (end - i) * 6);
        }
        i = end;
    }
    glEnable(GL_BLEND);
}

void Renderer::Impl::DrawFlatRange(const View& view, GLenum mode, size_t first, size_t end) {
    if (end <= first) {
        return;
    }
    glUseProgram(flat.Id());
    glUniformMatrix4fv(flatU.viewProjection, 1, GL_FALSE, glm::value_ptr(view.viewProjection));
    glBindVertexArray(flatStream.vao.Id());
    DrawArrays(mode, first, end - first);
}

void Renderer::Impl::BuildLabels(glm::ivec4 rect, Stats& stats) {
    // Text over everything, in picture pixels.
    textVertices.clear();
    if (font && !labels.empty()) {
        const float pictureScale = static_cast<float>(rect.w) / TextLabel::kReferenceScreenHeight;
        for (const TextLabel* label : labels) {
            if (label->text.empty() || !(label->fontSize > 0)) {
                continue;
            }
            float pixels = label->fontSize * pictureScale;
            quads.clear();
            const glm::vec2 block = font->Layout(label->text, pixels, quads);
            const float maxWidth = TextLabel::kMaxWidthShare * static_cast<float>(rect.z);
            if (block.x > maxWidth) {
                pixels *= maxWidth / block.x;
                quads.clear();
                font->Layout(label->text, pixels, quads);
            }
            const glm::vec2 at{label->anchor.x * static_cast<float>(rect.z),
                               label->anchor.y * static_cast<float>(rect.w)};
            if (label->shadowColor.a > 0.0f) {
                const float offset = std::max(1.0f, TextLabel::kShadowOffset * pixels);
                AppendGlyphs(at + glm::vec2(offset, -offset), 1.0f, label->shadowColor);
            }
            AppendGlyphs(at, 1.0f, label->color);
            stats.glyphs += static_cast<int>(quads.size());
        }
    }
    labelVertices.swap(textVertices);
}

void Renderer::Impl::AppendGlyphs(glm::vec2 origin, float stretch, const glm::vec4& color) {
    for (const auto& q : quads) {
        const glm::vec4 p = glm::vec4(q.rect.x * stretch, q.rect.y, q.rect.z * stretch, q.rect.w) +
                            glm::vec4(origin, origin);
        const TextVertex a{{p.x, p.y}, {q.uv.x, q.uv.w}, color};
        const TextVertex b{{p.z, p.y}, {q.uv.z, q.uv.w}, color};
        const TextVertex c{{p.z, p.w}, {q.uv.z, q.uv.y}, color};
        const TextVertex d{{p.x, p.w}, {q.uv.x, q.uv.y}, color};
        textVertices.insert(textVertices.end(), {a, b, c, a, c, d});
    }
}

void Renderer::Impl::FlushText(glm::ivec2 picture, const std::vector<TextVertex>& vertices) {
    if (vertices.empty()) {
        return;
    }
    glUseProgram(text.Id());
    glUniform2f(textU.pictureSize, static_cast<float>(picture.x), static_cast<float>(picture.y));
    glUniform1i(textU.atlas, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas.Id());
    glBindVertexArray(textStream.vao.Id());
    glBindBuffer(GL_ARRAY_BUFFER, textStream.buffer.Id());
    Refill(textStream.capacity, vertices.data(), vertices.size() * sizeof(TextVertex));
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
}

void Renderer::Impl::BuildWorldText(const View& view, glm::ivec4 rect, Stats& stats) {
    textVertices.clear();
    if (!font || worldTexts.empty()) {
        worldTextVertices.swap(textVertices);
        return;
    }
    const glm::vec2 picture{static_cast<float>(rect.z), static_cast<float>(rect.w)};
    for (const WorldText* t : worldTexts) {
        const WorldText::Placement at = t->Place(view.viewProjection, view.right, view.up, picture);
        if (!at.visible) {
            continue;
        }
        quads.clear();
        font->Layout(t->text, at.linePixels, quads);
        // The colour's alpha fades the shadow with the text.
        glm::vec4 shadow = t->shadowColor;
        shadow.a *= std::clamp(t->color.a, 0.0f, 1.0f);
        if (shadow.a > 0.0f) {
            const float offset = std::max(1.0f, TextLabel::kShadowOffset * at.linePixels);
            AppendGlyphs(at.center + glm::vec2(offset, -offset), at.stretch, shadow);
        }
        AppendGlyphs(at.center, at.stretch, t->color);
        stats.glyphs += static_cast<int>(quads.size());
    }
    worldTextVertices.swap(textVertices);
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
    FlushText(picture, worldTextVertices);
    FlushText(picture, labelVertices);
    ui.DrawPrepared(viewport, picture);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void Renderer::Impl::OverlayKey(const std::vector<UiVertex>& ui, uint64_t uiGeneration) {
    overlayKey.clear();
    AppendKey(overlayKey, worldTextVertices);
    AppendKey(overlayKey, labelVertices);
    AppendKey(overlayKey, ui);
    AppendKeyBytes(overlayKey, &uiGeneration, sizeof uiGeneration);
    overlayBoxes.clear();
    for (const auto* vertices : {&worldTextVertices, &labelVertices}) {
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
    r.ClearUncovered(drawable, rect, camera);
    r.Gather(scene, camera);
    if (camera) {
        _stats.worldScale = _scale.Current();
        const glm::ivec2 size = glm::max(
            glm::ivec2(glm::round(glm::vec2(rect.z, rect.w) * _stats.worldScale)), glm::ivec2(1));
        r.world.Begin(size, camera->backgroundColor);
        // Opaque meshes; sprites behind everything; see-through meshes over them; the other
        // sprites and particles, tested against the meshes' depth but not writing it (flat
        // things never hide each other, their order does); debug lines over all.
        const Impl::View view = Impl::ViewOf(*camera);
        r.PrepareMeshes(view);
        r.FillFlatStream(view, _stats);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        r.DrawMeshRuns(r.opaque, 0, _stats);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        r.DrawScenery(view);
        r.DrawMeshRuns(r.transparent, r.opaque.size(), _stats);
        r.DrawFlatRange(view, GL_TRIANGLES, r.behindEnd, r.particleEnd);
        glDisable(GL_DEPTH_TEST);
        r.DrawFlatRange(view, GL_LINES, r.particleEnd, r.linesEnd);
        r.BuildWorldText(view, rect, _stats);
    } else {
        r.worldTextVertices.clear();
    }
    DebugLines::Clear();
    r.BuildLabels(rect, _stats);
    const std::vector<UiVertex>& ui = _ui->Prepare(scene, rect);
    const glm::ivec2 picture{rect.z, rect.w};
    if (camera && _scale.Step() == RenderScale::kStepCount - 1 && _stats.worldScale < 1.0f) {
        // At the lowest step the whole picture is scaled, text included, rather than paying
        // for a pass over the full resolution: drawn into the world's picture before it is
        // laid on the window. Kept overlay pictures are then out of date.
        const glm::ivec2 size =
            glm::max(glm::ivec2(glm::round(glm::vec2(picture) * _stats.worldScale)), glm::ivec2(1));
        r.DrawOverlayPasses(*_ui, {0, 0, size.x, size.y}, picture, false);
        r.world.End(rect);
        r.overlay.Invalidate();
        _stats.overlay = Stats::OverlayTypes::InWorld;
    } else if (camera) {
        r.world.End(rect);
        r.OverlayKey(ui, _ui->TextureGeneration());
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
    if (camera && r.linesEnd < r.flatVertices.size()) {
        // Particles drawn over the interface: straight onto the picture at full resolution.
        glViewport(rect.x, rect.y, rect.z, rect.w);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        r.DrawFlatRange(Impl::ViewOf(*camera), GL_TRIANGLES, r.linesEnd, r.flatVertices.size());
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
