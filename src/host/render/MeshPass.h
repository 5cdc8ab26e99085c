#pragma once

#include <cstdint>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <map>
#include <string>
#include <vector>

#include "host/render/GlObjects.h"
#include "host/render/RenderStats.h"

namespace host {

class MeshRenderer;
struct Mesh;
struct RenderView;

// The world's lit meshes: gathered each frame, drawn instanced (one draw per run of one mesh
// shape and winding), opaque ones first and see-through ones far to near. Each shape is
// uploaded once, when first drawn. Needs a current GL context.
class MeshPass {
public:
    // Throws std::runtime_error when the shader does not build.
    MeshPass();

    // Forgets the last frame's meshes.
    void Clear();
    // A mesh of this frame, placed between physics step `step` and the next by `fraction`;
    // `orthographicView` is an orthographic camera's view direction (faces square to it have
    // no area), zero for a perspective one. An unknown primitive is not drawn (one warning).
    void Add(const MeshRenderer& mesh, uint64_t step, float fraction, glm::vec3 orthographicView);

    // Sorts the meshes, fills the instance buffer and sets the lit program's view.
    void Prepare(const RenderView& view);
    // How far along the view the opaque meshes reach at most (bounding spheres, so a little
    // farther), after Prepare; minus infinity when there are none.
    float FarthestOpaque() const { return _farthestOpaque; }
    void DrawOpaque(RenderStats& stats);
    void DrawTransparent(RenderStats& stats);

private:
    struct GpuMesh {
        gl::VertexArray vao;
        gl::Buffer vertices;
        gl::Buffer indices;
        GLsizei count = 0;
        float radius = 0;  // of the sphere about the origin that holds every vertex
    };
    // One object's share of an instanced draw.
    struct Instance {
        glm::mat4 model;
        glm::mat3 normal;
        glm::vec4 color;
    };
    struct MeshDraw {
        const GpuMesh* mesh;
        glm::mat4 model;
        glm::vec4 color;
        float depth;
        bool mirrored;
    };

    const GpuMesh& Upload(const Mesh& mesh);
    void DrawRuns(const std::vector<MeshDraw>& list, size_t firstInstance, RenderStats& stats);

    gl::Program _lit;
    struct {
        GLint viewProjection, toLight, up, cameraPosition, toCamera, orthographic;
    } _u{};
    std::map<const Mesh*, GpuMesh> _meshes;
    gl::Buffer _instanceBuffer;
    size_t _instanceCapacity = 0;
    std::vector<Instance> _instances;  // reused every frame
    std::vector<MeshDraw> _opaque;
    std::vector<MeshDraw> _transparent;
    float _farthestOpaque = 0;
    std::vector<std::string> _unknownPrimitives;  // warned about once each
};

}  // namespace host
