/*
 * Checks the generated primitive meshes by their geometry instead of by stored vertex lists. Build
 * returns a mesh of unit proportions plus a scale, so the tests measure extents after scaling but
 * judge normals and winding on the mesh itself, with Core supplying the point that outwards is
 * measured from. The other tests cover mesh sharing, clamped segment counts, the omission of flat
 * faces, and the choice of faces that a view sees edge-on.
 */
#include "host/render/MeshBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <string>
#include <tuple>

namespace {

using host::Mesh;
using host::MeshBuilder;
using host::PrimitiveTypes;

struct Case {
    std::string name;
    // As handed to Build; what the components mean depends on the shape, and those it does not use
    // are mostly 0 in the table.
    glm::vec3 size;
    int segments;
    glm::vec3 extents;  // the bounding box the shape must fill
    // An upper bound, so vertices may be shared better without breaking the test.
    size_t maxVertices;
};

// Where "outwards" points from for a surface point of each shape (unit mesh): the centre for
// the convex ones, the tube's core circle for the torus, the core segment for the capsule.
glm::vec3 Core(PrimitiveTypes p, const Mesh& mesh, glm::vec3 point) {
    if (p == PrimitiveTypes::Torus) {
        // Finds the outer and inner radius from the vertices; their mean is the core circle. A
        // torus 2 wide with a tube 0.5 thick has radii 1 and 0.5, so its core lies at 0.75 when
        // drawn at that size.
        float outer = 0, inner = 1e9f;
        for (const auto& q : mesh.positions) {
            const float r = std::hypot(q.x, q.z);
            outer = std::max(outer, r);
            inner = std::min(inner, r);
        }
        const glm::vec3 flat{point.x, 0, point.z};
        return glm::normalize(flat) * ((outer + inner) * 0.5f);
    }
    if (p == PrimitiveTypes::Capsule) {
        float top = 0;
        for (const auto& q : mesh.positions) {
            top = std::max(top, q.y);
        }
        // The mesh has radius 0.5, so what remains of the top is half the straight part. Size {1,
        // 3} gives 1.5 - 0.5 = 1; size {1, 1} gives 0, and the core shrinks to the centre.
        const float half = top - 0.5f;
        return {0, std::clamp(point.y, -half, half), 0};
    }
    return {0, 0, 0};
}

const Case kCases[] = {
    {"box", {1, 2, 3}, 16, {1, 2, 3}, 24},
    {"cylinder", {1.5f, 0.5f, 0}, 16, {1.5f, 0.5f, 1.5f}, 100},
    {"sphere", {0.8f, 0, 0}, 16, {0.8f, 0.8f, 0.8f}, 130},
    {"cone", {1, 2, 0}, 16, {1, 2, 1}, 100},
    {"torus", {2, 0.5f, 0}, 16, {2, 0.5f, 2}, 150},
    {"capsule", {1, 3, 0}, 16, {1, 3, 1}, 150},
    {"capsule", {1, 1, 0}, 16, {1, 1, 1}, 150},  // no straight part
    {"cylinder", {1, 1, 1}, 3, {0.75f, 1, 0.866f}, 20},
    {"torus", {1, 0.5f, 0}, 8, {1, 0.5f, 1}, 50},  // no hole
};

TEST(MeshBuilderTest, ShapesAreClosedOutwardAndFillTheirSize) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name + " segments " + std::to_string(c.segments));
        const auto primitive = MeshBuilder::Parse(c.name);
        // A failed ASSERT leaves the whole test, not just this case, so the later shapes go
        // unchecked.
        ASSERT_TRUE(primitive);
        const auto shape = MeshBuilder::Build(*primitive, c.size, c.segments);
        const Mesh& m = *shape.mesh;
        ASSERT_EQ(m.positions.size(), m.normals.size());
        EXPECT_LE(m.positions.size(), c.maxVertices);
        ASSERT_FALSE(m.indices.empty());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        // Comes before any index is used for a lookup further down.
        for (uint16_t i : m.indices) {
            ASSERT_LT(i, m.positions.size());
        }

        glm::vec3 lo(1e9f), hi(-1e9f);
        for (size_t i = 0; i < m.positions.size(); ++i) {
            const glm::vec3 p = m.positions[i], n = m.normals[i];
            EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
            // Outwards means away from the core, not the origin: on the inner side of a torus the
            // right normal points towards the centre.
            EXPECT_GT(glm::dot(n, p - Core(*primitive, m, p)), 0.0f) << "vertex " << i;
            lo = glm::min(lo, p * shape.scale);
            hi = glm::max(hi, p * shape.scale);
        }
        const glm::vec3 extents = hi - lo;
        // The triangle's x range of -0.25 to 0.5 sums to 0.25, within the allowed 0.5 * 0.75 =
        // 0.375.
        const float offCentre = c.segments >= 8 ? 2e-3f : 0.5f;  // a triangle is lopsided
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(extents[a], c.extents[a], 2e-3f) << "axis " << a;
            EXPECT_NEAR(lo[a] + hi[a], 0.0f, offCentre * c.extents[a]) << "centred, axis " << a;
        }

        // Every triangle has area and faces away from the core; every edge (by position,
        // since hard edges repeat vertices) is shared by exactly two triangles that run it
        // in opposite directions: a closed surface with consistent winding.
        using Key = std::tuple<long, long, long>;
        // Rounding to a ten-thousandth merges corners that differ by float noise: 0.49999 and
        // 0.50001 both become 5000.
        auto key = [](glm::vec3 p) {
            return Key{std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f)};
        };
        std::map<std::pair<Key, Key>, int> edges;
        for (size_t t = 0; t < m.indices.size(); t += 3) {
            const glm::vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
                            d = m.positions[m.indices[t + 2]];
            // The length is twice the triangle's area and the direction follows its winding, so
            // one product serves both checks.
            const glm::vec3 face = glm::cross(b - a, d - a);
            ASSERT_GT(glm::length(face), 1e-7f) << "triangle " << t / 3;
            const glm::vec3 centroid = (a + b + d) / 3.0f;
            EXPECT_GT(glm::dot(face, centroid - Core(*primitive, m, centroid)), 0.0f)
                << "triangle " << t / 3;
            const Key k[3] = {key(a), key(b), key(d)};
            for (int e = 0; e < 3; ++e) {
                // Edges are stored with their direction, and the modulo closes the loop from the
                // third corner to the first.
                ++edges[{k[e], k[(e + 1) % 3]}];
            }
        }
        for (const auto& [edge, count] : edges) {
            EXPECT_EQ(count, 1) << "an edge run twice the same way";
            // The neighbour must run the edge the other way; a missing entry means a hole, or a
            // triangle wound wrongly.
            const auto back = edges.find({edge.second, edge.first});
            EXPECT_TRUE(back != edges.end() && back->second == 1) << "an open edge";
        }
    }
}

TEST(MeshBuilderTest, MeshesAreSharedPerShapeAndSegmentsStayInRange) {
    const auto a = MeshBuilder::Build(PrimitiveTypes::Cylinder, {1, 2, 0}, 16);
    const auto b = MeshBuilder::Build(PrimitiveTypes::Cylinder, {3, 0.5f, 0}, 16);
    // Size goes into the scale and not the mesh, so cylinders of different sizes share one; the
    // diameter fills both x and z of the scale.
    EXPECT_EQ(a.mesh, b.mesh);
    EXPECT_EQ(b.scale, glm::vec3(3, 0.5f, 3));
    EXPECT_NE(a.mesh, MeshBuilder::Build(PrimitiveTypes::Cylinder, {1, 2, 0}, 8).mesh);

    // A torus or capsule keeps its proportions in the mesh: same ratio, same mesh.
    const auto t1 = MeshBuilder::Build(PrimitiveTypes::Torus, {1, 0.2f, 0}, 16);
    // 0.2 / 1 and 0.4 / 2 are the same ratio; 0.3 / 1 is not and needs its own mesh.
    EXPECT_EQ(t1.mesh, MeshBuilder::Build(PrimitiveTypes::Torus, {2, 0.4f, 0}, 16).mesh);
    EXPECT_NE(t1.mesh, MeshBuilder::Build(PrimitiveTypes::Torus, {1, 0.3f, 0}, 16).mesh);
    const auto c1 = MeshBuilder::Build(PrimitiveTypes::Capsule, {1, 2, 0}, 16);
    EXPECT_EQ(c1.mesh, MeshBuilder::Build(PrimitiveTypes::Capsule, {0.5f, 1, 0}, 16).mesh);
    // Shorter than wide is a sphere-like capsule, not a negative straight part.
    const auto squat = MeshBuilder::Build(PrimitiveTypes::Capsule, {1, 0.2f, 0}, 16);
    // The height counts as at least the width, so 0.2 is treated like 1.
    EXPECT_EQ(squat.mesh, MeshBuilder::Build(PrimitiveTypes::Capsule, {1, 1, 0}, 16).mesh);

    // Nonsense segment counts from scene data clamp instead of failing or exploding.
    EXPECT_EQ(
        MeshBuilder::Build(PrimitiveTypes::Sphere, {1, 1, 1}, -5).mesh,
        MeshBuilder::Build(PrimitiveTypes::Sphere, {1, 1, 1}, MeshBuilder::kMinSegments).mesh);
    const auto huge = MeshBuilder::Build(PrimitiveTypes::Sphere, {1, 1, 1}, 1 << 20);
    EXPECT_EQ(
        huge.mesh,
        MeshBuilder::Build(PrimitiveTypes::Sphere, {1, 1, 1}, MeshBuilder::kMaxSegments).mesh);
    // Indices are 16 bits wide, so even the finest mesh has to stay below 65536 vertices.
    EXPECT_LT(huge.mesh->positions.size(), 65536u);

    // Names are case sensitive, and an unknown one gives an empty result.
    EXPECT_FALSE(MeshBuilder::Parse("Box"));
    EXPECT_FALSE(MeshBuilder::Parse("cube"));
    EXPECT_FALSE(MeshBuilder::Parse(""));
}

// Leaving flat faces out drops exactly the triangles whose normal lies on the named axis, and
// only for shapes that have such faces.
TEST(MeshBuilderTest, OmittedFlatFacesLeaveTheRestOfTheShape) {
    using B = MeshBuilder;
    struct Omit {
        PrimitiveTypes primitive;
        unsigned omit;
        size_t triangles;  // of 16 segments where round
    };
    // A box has 12 triangles, and each axis named removes two faces of two, leaving 8, 4 and 0. A
    // cylinder of 16 segments has 32 on its side and 16 - 2 = 14 on each cap, 60 in all.
    const Omit cases[] = {
        {PrimitiveTypes::Box, B::kFacesX, 8},
        {PrimitiveTypes::Box, B::kFacesX | B::kFacesY, 4},
        {PrimitiveTypes::Box, B::kFacesX | B::kFacesY | B::kFacesZ, 0},
        {PrimitiveTypes::Cylinder, B::kFacesY, 32},                        // the side only
        {PrimitiveTypes::Cylinder, B::kFacesX | B::kFacesZ, 32 + 2 * 14},  // no such faces
        {PrimitiveTypes::Cone, B::kFacesY, 16},
    };
    for (const Omit& c : cases) {
        // Packs the case into one number, the shape times 100 plus the face mask, to identify a
        // failure.
        SCOPED_TRACE(static_cast<int>(c.primitive) * 100 + static_cast<int>(c.omit));
        // The references outlive the returned values, so they depend on the builder holding on to
        // its meshes.
        const Mesh& full = *B::Build(c.primitive, {1, 1, 1}, 16).mesh;
        const Mesh& open = *B::Build(c.primitive, {1, 1, 1}, 16, c.omit).mesh;
        EXPECT_EQ(open.indices.size() / 3, c.triangles);
        // Drops axes on which the shape has no flat faces. Without it, side normals of the
        // cylinder that happen to lie on x or z would count as omitted.
        const unsigned omitted = c.omit & B::FlatFaces(c.primitive);
        auto onOmittedAxis = [&](glm::vec3 n) {
            for (int a = 0; a < 3; ++a) {
                // Bit 0 stands for x, 1 for y and 2 for z; the inner absolute value catches the
                // faces on both ends of the axis.
                if ((omitted & (1u << a)) && std::abs(std::abs(n[a]) - 1.0f) < 1e-5f) {
                    return true;
                }
            }
            return false;
        };
        size_t kept = 0;
        for (size_t t = 0; t < full.indices.size(); t += 3) {
            // One corner is enough to judge a triangle, as hard edges repeat vertices and a flat
            // face's corners carry its own normal.
            kept += onOmittedAxis(full.normals[full.indices[t]]) ? 0 : 1;
        }
        // Counts again from the full mesh, independently of the table's number.
        EXPECT_EQ(open.indices.size() / 3, kept);
        for (uint16_t i : open.indices) {
            EXPECT_FALSE(onOmittedAxis(open.normals[i]));
        }
    }
    // Round shapes have no flat faces to leave out: the same mesh.
    EXPECT_EQ(B::Build(PrimitiveTypes::Sphere, {1, 1, 1}, 12, B::kFacesY).mesh,
              B::Build(PrimitiveTypes::Sphere, {1, 1, 1}, 12).mesh);
}

// Which flat faces an orthographic view along +z sees edge-on.
TEST(MeshBuilderTest, EdgeOnFacesAreTheOnesSquareToTheView) {
    using B = MeshBuilder;
    const glm::vec3 view{0, 0, 1};
    const glm::mat4 identity(1.0f);
    const glm::mat4 turnedInPlane = glm::rotate(identity, 0.5f, glm::vec3(0, 0, 1));
    const glm::mat4 tippedBack = glm::rotate(identity, 0.5f, glm::vec3(1, 0, 0));
    // Scaling z by 0 leaves a matrix without an inverse, so the answer has to come without
    // inverting the model.
    const glm::mat4 flat = glm::scale(identity, glm::vec3(2, 3, 0));
    struct Case {
        const char* name;
        PrimitiveTypes primitive;
        glm::mat4 model;
        glm::vec3 view;
        unsigned expected;
    };
    // A face is edge-on when its axis stays at right angles to the view. Turning about z keeps x
    // and y so; tipping about x gives y a z part of sin 0.5, about 0.48, and leaves x alone. A
    // zero view stands for perspective, where no single direction holds, and must give 0 although
    // its dot product with any axis is zero.
    const Case cases[] = {
        {"box facing the camera", PrimitiveTypes::Box, identity, view, B::kFacesX | B::kFacesY},
        {"box turned in the picture plane", PrimitiveTypes::Box, turnedInPlane, view,
         B::kFacesX | B::kFacesY},
        {"box tipped back", PrimitiveTypes::Box, tippedBack, view, B::kFacesX},
        {"flattened box", PrimitiveTypes::Box, flat, view, B::kFacesX | B::kFacesY},
        {"can lying in the picture plane", PrimitiveTypes::Cylinder, turnedInPlane, view,
         B::kFacesY},
        {"can tipped back", PrimitiveTypes::Cylinder, tippedBack, view, 0},
        {"sphere", PrimitiveTypes::Sphere, identity, view, 0},
        {"perspective camera", PrimitiveTypes::Box, identity, glm::vec3(0.0f), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(B::EdgeOnFaces(c.primitive, c.model, c.view), c.expected) << c.name;
    }
}

}  // namespace
