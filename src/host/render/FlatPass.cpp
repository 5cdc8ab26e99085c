/*
 * Draws sprites, particles and debug lines from one vertex buffer that is refilled for each frame.
 * Fill sorts the gathered sprites, cuts the scenery and lays the vertices out in drawing order:
 * scenery, other sprites, particles, debug lines, then particles over the interface. It saves
 * where each run ends, and the draw methods only issue those ranges, so Fill has to come before
 * them. DrawBackdrop may take the first scenery pieces early; DrawScenery continues from where it
 * stopped.
 */
#include "host/render/FlatPass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <glm/gtc/type_ptr.hpp>
#include <limits>

#include "host/particles/ParticleEffect.h"
#include "host/render/DebugLines.h"
#include "host/render/RenderView.h"
#include "host/render/Shaders.h"
#include "host/render/Sprite.h"
#include "host/render/SpriteRenderer.h"
#include "host/scene/SceneObject.h"

namespace host {

namespace {

constexpr float kParticleEdge = 0.4f;      // soft puffs
constexpr float kRoundSpriteEdge = 1e-4f;  // a crisp rim, smoothed over a pixel and a half

void DrawArrays(GLenum mode, size_t first, size_t count) {
    if (count == 0) {
        return;
    }
    glDrawArrays(mode, static_cast<GLint>(first), static_cast<GLsizei>(count));
}

}  // namespace

// Both programs use the same vertex shader, so one vertex array feeds either of them.
FlatPass::FlatPass()
    : _flat(gl::MakeProgram("the flat shader", shaders::kFlatVertex, shaders::kFlatFragment)),
      _plain(gl::MakeProgram("the plain shader", shaders::kFlatVertex, shaders::kLitFragment)) {
    _flatViewProjection = glGetUniformLocation(_flat.Id(), "uViewProjection");
    _plainViewProjection = glGetUniformLocation(_plain.Id(), "uViewProjection");
    _stream = {gl::MakeVertexArray(), gl::MakeBuffer()};
    glBindVertexArray(_stream.vao.Id());
    // The attributes record the buffer bound at the time they are set, so it is bound before them.
    glBindBuffer(GL_ARRAY_BUFFER, _stream.buffer.Id());
    gl::FloatAttribute(0, 3, sizeof(Vertex), offsetof(Vertex, position));
    gl::FloatAttribute(1, 4, sizeof(Vertex), offsetof(Vertex, color));
    gl::FloatAttribute(2, 2, sizeof(Vertex), offsetof(Vertex, uv));
    gl::FloatAttribute(3, 1, sizeof(Vertex), offsetof(Vertex, edge));
    glBindVertexArray(0);
}

// Fill reads these lists without emptying them, so what was gathered stays until this call.
void FlatPass::Clear() {
    _sprites.clear();
    _effects.clear();
}

// `uv` holds the left, bottom, right and top of the part to draw. Positions and texture
// coordinates both come from it, so a cut sprite keeps its picture in place: with a width of 2 and
// a pivot of 0.5, a left edge of 0.25 lands at local x = -0.5.
void FlatPass::AppendSprite(const SpriteRenderer& s, const glm::mat4& model, glm::vec4 uv) {
    const glm::vec2 size = s.DrawSize();
    const glm::vec2 pivot = s.sprite ? s.sprite->pivot : glm::vec2(0.5f);
    const float edge = s.round ? kRoundSpriteEdge : 0.0f;
    auto corner = [&](float u, float v) {
        const glm::vec4 local((u - pivot.x) * size.x, (v - pivot.y) * size.y, 0, 1);
        return Vertex{glm::vec3(model * local), s.color, {u, v}, edge};
    };
    const Vertex a = corner(uv.x, uv.y), b = corner(uv.z, uv.y), c = corner(uv.z, uv.w),
                 d = corner(uv.x, uv.w);
    // Two triangles, six vertices a sprite: DrawBehind finds a piece by multiplying its index by
    // 6.
    _vertices.insert(_vertices.end(), {a, b, c, a, c, d});
}

// Describes a sprite as a rectangle on the view's right and up axes, for SceneryCut. The extent is
// signed, so a mirrored sprite has a negative one; the depth is taken at the middle of the sprite.
SceneryCut::Quad FlatPass::SceneryQuadOf(const SpriteRenderer& s, const glm::mat4& model,
                                         const RenderView& view) {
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
    // A round sprite has a smoothed rim, so it cannot count as opaque even at full alpha.
    q.opaque = !s.round && s.color.a >= 1.0f;
    // How far an edge may lean and still count as straight, relative to its length: an edge 10
    // units long may drift by 0.001. A perspective view is never aligned.
    constexpr float kSlant = 1e-4f;
    q.aligned = view.orthographic && std::abs(alongU.y) <= kSlant * std::abs(alongU.x) &&
                std::abs(alongV.x) <= kSlant * std::abs(alongV.y);
    return q;
}

void FlatPass::Fill(const RenderView& view, uint64_t step, float fraction, RenderStats& stats) {
    _vertices.clear();
    // Stable, so sprites with equal sortingOrder keep the order they were gathered in.
    std::stable_sort(_sprites.begin(), _sprites.end(), [](const auto* a, const auto* b) {
        return a->sortingOrder < b->sortingOrder;
    });
    // Sorted: the scenery (a negative sortingOrder) comes first, cut to what shows.
    _scenery.clear();
    _sceneryQuads.clear();
    size_t next = 0;
    for (; next < _sprites.size() && _sprites[next]->sortingOrder < 0; ++next) {
        const SpriteRenderer& s = *_sprites[next];
        const glm::vec2 size = s.DrawSize();
        if (size.x != 0 && size.y != 0) {
            // Both lists grow together: index i must mean the same sprite in each after the cut.
            _scenery.push_back({&s, s.Object().DrawLocalToWorld(step, fraction)});
            _sceneryQuads.push_back(SceneryQuadOf(s, _scenery.back().model, view));
            // Counted before the cut, so a piece that ends up empty still counts.
            ++stats.sprites;
        }
    }
    SceneryCut::Apply(_sceneryQuads);
    _behindBlends.clear();
    _behindNearest.clear();
    // Without a DrawBackdrop this frame, DrawScenery then starts from the first piece.
    _backdropEnd = 0;
    for (size_t i = 0; i < _scenery.size(); ++i) {
        if (!_sceneryQuads[i].Empty()) {
            const size_t first = _vertices.size();
            AppendSprite(*_scenery[i].sprite, _scenery[i].model, _sceneryQuads[i].uv);
            // One entry here and in _behindNearest for each piece kept, so entry k belongs to
            // vertices 6k to 6k + 5. Empty pieces add to neither.
            _behindBlends.push_back(!_sceneryQuads[i].opaque);
            float nearest = std::numeric_limits<float>::infinity();
            // Measured on the corners left after the cut, and over all of them, since a tilted
            // piece has corners at different depths.
            for (size_t v = first; v < _vertices.size(); ++v) {
                nearest = std::min(
                    nearest, glm::dot(_vertices[v].position - view.eyePosition, view.forward));
            }
            _behindNearest.push_back(nearest);
        }
    }
    _behindEnd = _vertices.size();
    for (; next < _sprites.size(); ++next) {
        const SpriteRenderer& s = *_sprites[next];
        const glm::vec2 size = s.DrawSize();
        if (size.x != 0 && size.y != 0) {
            AppendSprite(s, s.Object().DrawLocalToWorld(step, fraction), {0, 0, 1, 1});
            ++stats.sprites;
        }
    }
    // Called twice, with the debug lines between, so that each kind of particle forms one unbroken
    // run.
    auto appendParticles = [&](bool overInterface) {
        for (const ParticleEffect* e : _effects) {
            if (e->overInterface != overInterface) {
                continue;
            }
            const float edge = e->round ? kParticleEdge : 0.0f;
            for (const auto& p : e->Particles()) {
                const glm::vec4 color = e->ColorOf(p);
                const float half = e->SizeOf(p) * 0.5f;
                // Built from the view's own axes, so the quad faces the camera whatever the
                // effect's rotation.
                const glm::vec3 rx = view.right * half, uy = view.up * half;
                const Vertex a{p.position - rx - uy, color, {0, 0}, edge};
                const Vertex b{p.position + rx - uy, color, {1, 0}, edge};
                const Vertex c{p.position + rx + uy, color, {1, 1}, edge};
                const Vertex d{p.position - rx + uy, color, {0, 1}, edge};
                _vertices.insert(_vertices.end(), {a, b, c, a, c, d});
                ++stats.particles;
            }
        }
    };
    appendParticles(false);
    _particleEnd = _vertices.size();
    if (DebugLines::Enabled()) {
        for (const auto& line : DebugLines::Lines()) {
            _vertices.push_back({line.from, line.color, {0, 0}, 0});
            _vertices.push_back({line.to, line.color, {0, 0}, 0});
            ++stats.lines;
        }
    }
    _linesEnd = _vertices.size();
    appendParticles(true);
    glBindBuffer(GL_ARRAY_BUFFER, _stream.buffer.Id());
    gl::Refill(_stream.capacity, _vertices.data(), _vertices.size() * sizeof(Vertex));
}

// Draws the leading pieces that lie wholly beyond the farthest mesh. With nearest depths 30, 20,
// 8, 25 and farthestMesh 10 it draws two; the 8 ends the run, and the 25 waits for DrawScenery.
void FlatPass::DrawBackdrop(const RenderView& view, float farthestMesh, RenderStats& stats) {
    // Only a run from the start: a later piece drawn before an earlier one would go under it.
    size_t end = 0;
    while (end < _behindNearest.size() && _behindNearest[end] > farthestMesh) {
        ++end;
    }
    DrawBehind(view, 0, end);
    _backdropEnd = end;
    stats.backdropSprites = static_cast<int>(end);
}

void FlatPass::DrawScenery(const RenderView& view) {
    DrawBehind(view, _backdropEnd, _behindBlends.size());
}

// Draws pieces [first, last), joining neighbours with the same blending into one call. Opaque,
// opaque, blended makes two: vertices 0 to 11 without blending, then 12 to 17 with it. Only
// neighbours are joined, as regrouping would change what covers what.
void FlatPass::DrawBehind(const RenderView& view, size_t first, size_t last) {
    for (size_t i = first; i < last;) {
        size_t end = i + 1;
        while (end < last && _behindBlends[end] == _behindBlends[i]) {
            ++end;
        }
        if (_behindBlends[i]) {
            glEnable(GL_BLEND);
            DrawRange(view, GL_TRIANGLES, i * 6, end * 6);
        } else {
            // DrawRange would bind the flat program, so the opaque run sets up the plain one
            // itself.
            glDisable(GL_BLEND);
            glUseProgram(_plain.Id());
            glUniformMatrix4fv(_plainViewProjection, 1, GL_FALSE,
                               glm::value_ptr(view.viewProjection));
            glBindVertexArray(_stream.vao.Id());
            DrawArrays(GL_TRIANGLES, i * 6, (end - i) * 6);
        }
        i = end;
    }
    // The later ranges do not set blending themselves, so it is left on, even when no piece was
    // drawn.
    glEnable(GL_BLEND);
}

// Runs on past the sprites to _particleEnd, so the particles under the interface are drawn here
// too.
void FlatPass::DrawSprites(const RenderView& view) {
    DrawRange(view, GL_TRIANGLES, _behindEnd, _particleEnd);
}

void FlatPass::DrawLines(const RenderView& view) {
    DrawRange(view, GL_LINES, _particleEnd, _linesEnd);
}

void FlatPass::DrawOverInterface(const RenderView& view) {
    DrawRange(view, GL_TRIANGLES, _linesEnd, _vertices.size());
}

// Takes an end, not a count: first 12 and end 30 draw 18 vertices. An empty range returns before
// any GL state changes.
void FlatPass::DrawRange(const RenderView& view, GLenum mode, size_t first, size_t end) {
    if (end <= first) {
        return;
    }
    glUseProgram(_flat.Id());
    glUniformMatrix4fv(_flatViewProjection, 1, GL_FALSE, glm::value_ptr(view.viewProjection));
    glBindVertexArray(_stream.vao.Id());
    DrawArrays(mode, first, end - first);
}

}  // namespace host
