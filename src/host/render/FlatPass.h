#pragma once

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "host/render/GlObjects.h"
#include "host/render/RenderStats.h"
#include "host/render/SceneryCut.h"

namespace host {

class ParticleEffect;
class SpriteRenderer;
struct RenderView;

// The world's flat things, in one vertex stream filled each frame: the scenery (sprites of a
// negative sortingOrder, behind everything, cut to what shows), the other sprites by
// sortingOrder, the particle effects and the debug lines. Needs a current GL context.
class FlatPass {
public:
    // Throws std::runtime_error when a shader does not build.
    FlatPass();

    // Forgets the last frame's sprites and effects.
    void Clear();
    void Add(const SpriteRenderer& sprite) { _sprites.push_back(&sprite); }
    void Add(const ParticleEffect& effect) { _effects.push_back(&effect); }

    // Sorts the sprites and fills the stream, the sprites placed between physics step `step`
    // and the next by `fraction`.
    void Fill(const RenderView& view, uint64_t step, float fraction, RenderStats& stats);
    // The scenery from its start that lies wholly farther along the view than `farthestMesh`
    // (MeshPass::FarthestOpaque): drawn before the meshes, which cover it wherever they are,
    // so it needs no depth test. Blends only where it must; leaves blending on.
    void DrawBackdrop(const RenderView& view, float farthestMesh, RenderStats& stats);
    // The rest of the scenery (all of it without DrawBackdrop), likewise.
    void DrawScenery(const RenderView& view);
    // The other sprites and the particles.
    void DrawSprites(const RenderView& view);
    void DrawLines(const RenderView& view);
    // The particles of effects drawn over the user interface (ParticleEffect::overInterface),
    // after it, onto whatever the viewport is.
    bool HasOverInterface() const { return _linesEnd < _vertices.size(); }
    void DrawOverInterface(const RenderView& view);

private:
    struct Vertex {
        glm::vec3 position;
        glm::vec4 color;
        glm::vec2 uv;
        float edge;  // 0: a filled quad; else a disc whose rim fades over this share of its radius
    };

    // One sprite's quad, the part `uv` (u0, v0, u1, v1) of it.
    void AppendSprite(const SpriteRenderer& s, const glm::mat4& model, glm::vec4 uv);
    static SceneryCut::Quad SceneryQuadOf(const SpriteRenderer& s, const glm::mat4& model,
                                          const RenderView& view);
    void DrawRange(const RenderView& view, GLenum mode, size_t first, size_t end);
    // Scenery pieces [first, end) of the stream.
    void DrawBehind(const RenderView& view, size_t first, size_t end);

    gl::Program _flat;
    gl::Program _plain;  // the flat vertices, their colour only: opaque scenery
    GLint _flatViewProjection = -1, _plainViewProjection = -1;
    gl::Stream _stream;
    std::vector<Vertex> _vertices;  // reused every frame
    std::vector<const SpriteRenderer*> _sprites;
    std::vector<const ParticleEffect*> _effects;
    // Where the stream's parts end: the scenery (drawn before see-through meshes); then the
    // other sprites and particles; the debug lines after them; the particles over the
    // interface last.
    size_t _behindEnd = 0, _particleEnd = 0, _linesEnd = 0;
    // Per scenery sprite, in stream order: whether it must blend. A plain opaque rectangle
    // (the sky's strips) is written without reading what lies under it, a large share of a
    // software rasteriser's fill.
    std::vector<bool> _behindBlends;
    std::vector<float> _behindNearest;  // per scenery piece drawn: its nearest corner's depth
    size_t _backdropEnd = 0;            // scenery pieces DrawBackdrop drew
    struct SceneryPiece {
        const SpriteRenderer* sprite;
        glm::mat4 model;
    };
    std::vector<SceneryPiece> _scenery;  // the scenery sprites, in order
    std::vector<SceneryCut::Quad> _sceneryQuads;
};

}  // namespace host
