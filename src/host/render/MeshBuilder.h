#pragma once

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <string_view>
#include <vector>

namespace host {

// An indexed triangle mesh: counter-clockwise triangles seen from outside, unit normals.
struct Mesh {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<uint16_t> indices;
};

enum class PrimitiveTypes { Box, Cylinder, Sphere, Cone, Torus, Capsule };

// Meshes of the primitive shapes, built once and shared. Round shapes have their axis along
// +y and are centred on the origin. Meshes are unit-sized and reach the asked size through
// the scale that Build returns (the model matrix applies it); the torus and the capsule, whose
// proportions a scale cannot give, get one mesh per ratio.
class MeshBuilder {
public:
    static constexpr int kMinSegments = 3;
    static constexpr int kMaxSegments = 64;

    // "box", "cylinder", "sphere", "cone", "torus", "capsule"; nullopt for anything else.
    static std::optional<PrimitiveTypes> Parse(std::string_view name);

    struct Shape {
        const Mesh* mesh;
        glm::vec3 scale;  // unit mesh to the asked size
    };
    // Flat faces a mesh may leave out, by the unit mesh's axis their normal lies on: a box's
    // pairs of sides, a cylinder's caps and a cone's base (kFacesY). Under an orthographic
    // camera a face whose normal is square to the view has no area on screen, yet a software
    // rasteriser still sets it up; the renderer draws such shapes without those faces.
    static constexpr unsigned kFacesX = 1, kFacesY = 2, kFacesZ = 4;
    // The faces of `primitive` that `omit` may name (others are ignored).
    static unsigned FlatFaces(PrimitiveTypes primitive);
    // The flat faces of the unit mesh placed by `model` that an orthographic view along
    // `view` sees edge-on, or that a zero scale flattened away: they cover no pixel. None for
    // a zero `view` (a perspective camera sees such faces).
    static unsigned EdgeOnFaces(PrimitiveTypes primitive, const glm::mat4& model,
                                const glm::vec3& view);

    // `size`: box extents; cylinder, cone, capsule: x diameter, y height (a capsule's height
    // includes its caps and is at least its diameter); sphere: x diameter; torus: x outer
    // diameter, y tube diameter (at most half of x, which closes the hole). Segments are clamped to
    // [kMinSegments, kMaxSegments]. The mesh lives as long as the program.
    // `omit`: flat faces to leave out (kFacesX | ...); such a mesh is open.
    static Shape Build(PrimitiveTypes primitive, glm::vec3 size, int segments, unsigned omit = 0);
    // The scale Build returns for this size, without looking the mesh up.
    static glm::vec3 ScaleOf(PrimitiveTypes primitive, glm::vec3 size);

    // Fresh meshes of unit size (the cache's makers, exposed for tests).
    static Mesh Box(unsigned omit = 0);
    static Mesh Cylinder(int segments, bool caps = true);
    static Mesh Sphere(int segments);
    static Mesh Cone(int segments, bool base = true);
    // Outer diameter 1; tube diameter `tube` in (0, 0.5].
    static Mesh Torus(int segments, float tube);
    // Diameter 1, total height `height` >= 1.
    static Mesh Capsule(int segments, float height);
};

}  // namespace host
