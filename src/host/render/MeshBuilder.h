#pragma once

#include <cstdint>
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
    // `size`: box extents; cylinder, cone, capsule: x diameter, y height (a capsule's height
    // includes its caps and is at least its diameter); sphere: x diameter; torus: x outer
    // diameter, y tube diameter (at most half of x, which closes the hole). Segments are clamped to
    // [kMinSegments, kMaxSegments]. The mesh lives as long as the program.
    static Shape Build(PrimitiveTypes primitive, glm::vec3 size, int segments);

    // Fresh meshes of unit size (the cache's makers, exposed for tests).
    static Mesh Box();
    static Mesh Cylinder(int segments);
    static Mesh Sphere(int segments);
    static Mesh Cone(int segments);
    // Outer diameter 1; tube diameter `tube` in (0, 0.5].
    static Mesh Torus(int segments, float tube);
    // Diameter 1, total height `height` >= 1.
    static Mesh Capsule(int segments, float height);
};

}  // namespace host
