/*
 * Generates meshes one unit wide for six primitives and caches them, so that objects of different
 * sizes share a mesh and differ only in scale. Build is the way in: it reduces its arguments to a
 * cache key and, on a miss, calls the maker for the shape. Round shapes give Lathe a profile to
 * turn around +y, and flat ends come from AddDisc. AddTriangle settles the winding from the vertex
 * normals, so vertices must be complete before triangles use them. Indices are 16-bit, which
 * limits a mesh to 65536 vertices.
 */
#include "host/render/MeshBuilder.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace host {

namespace {

constexpr float kPi = 3.14159265358979f;

// One point of a profile in the (radius, height) half-plane that a lathe turns around +y.
struct ProfilePoint {
    float r, y;    // position
    float nr, ny;  // outward normal in the half-plane
};

// Keeps positions and normals the same length and returns the index they share. The normal may
// have any length but zero, which cannot be normalised.
uint16_t AddVertex(Mesh& mesh, glm::vec3 position, glm::vec3 normal) {
    mesh.positions.push_back(position);
    mesh.normals.push_back(glm::normalize(normal));
    return static_cast<uint16_t>(mesh.positions.size() - 1);
}

// Adds a triangle wound counter-clockwise seen from the side its vertex normals face, so
// the makers below need not get every winding right by hand.
void AddTriangle(Mesh& mesh, uint16_t a, uint16_t b, uint16_t c) {
    const glm::vec3& pa = mesh.positions[a];
    const glm::vec3 face = glm::cross(mesh.positions[b] - pa, mesh.positions[c] - pa);
    // The sum needs no normalising, as only the sign of its dot product with the face counts.
    const glm::vec3 normals = mesh.normals[a] + mesh.normals[b] + mesh.normals[c];
    // Exchanging two corners reverses the winding; a triangle without area gives 0 and keeps its
    // order.
    if (glm::dot(face, normals) < 0.0f) {
        std::swap(b, c);
    }
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

// Turns each strip of profile points around +y with `slices` slices. A point on the axis
// becomes one vertex when its normal is the axis, else one per slice (a cone's tip, whose
// normal leans with each face). Consecutive points of a strip are joined; a closed strip
// also joins its last point to its first.
Mesh Lathe(const std::vector<std::vector<ProfilePoint>>& strips, int slices, bool closed) {
    Mesh mesh;
    // dirs are the slice borders, where rings put their vertices; mids lie half a slice further
    // on, for the normals at a tip. With 4 slices dirs are at 0, 90, 180 and 270 degrees and mids
    // at 45, 135, 225 and 315.
    std::vector<glm::vec3> dirs(static_cast<size_t>(slices));
    std::vector<glm::vec3> mids(static_cast<size_t>(slices));
    for (int i = 0; i < slices; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(slices);
        const float m = 2.0f * kPi * (static_cast<float>(i) + 0.5f) / static_cast<float>(slices);
        dirs[static_cast<size_t>(i)] = {std::cos(a), 0.0f, std::sin(a)};
        mids[static_cast<size_t>(i)] = {std::cos(m), 0.0f, std::sin(m)};
    }
    const glm::vec3 up{0.0f, 1.0f, 0.0f};
    for (const auto& strip : strips) {
        // Per point: the first vertex and whether it is a single pole vertex.
        struct Row {
            uint16_t first;
            bool single;
            bool tip;  // on the axis, one vertex per slice
        };
        std::vector<Row> rows;
        for (const ProfilePoint& p : strip) {
            // Taken before the row's vertices are added, so it is the index of the first of them.
            Row row{static_cast<uint16_t>(mesh.positions.size()), false, false};
            // An exact test, so a maker has to write a true 0 for a pole: a tiny radius left by
            // rounding would make a whole ring here.
            if (p.r == 0.0f && p.nr == 0.0f) {
                row.single = true;
                AddVertex(mesh, {0.0f, p.y, 0.0f}, up * p.ny);
            } else if (p.r == 0.0f) {
                row.tip = true;
                for (const glm::vec3& d : mids) {
                    AddVertex(mesh, {0.0f, p.y, 0.0f}, d * p.nr + up * p.ny);
                }
            } else {
                for (const glm::vec3& d : dirs) {
                    AddVertex(mesh, d * p.r + up * p.y, d * p.nr + up * p.ny);
                }
            }
            rows.push_back(row);
        }
        // An open strip of n points has n - 1 bands; a closed one has n, the last wrapping to the
        // first through the modulo below. A strip must hold at least one point, or size() - 1
        // wraps to a huge count.
        const size_t joins = closed ? rows.size() : rows.size() - 1;
        for (size_t k = 0; k < joins; ++k) {
            const Row& a = rows[k];
            const Row& b = rows[(k + 1) % rows.size()];
            for (int i = 0; i < slices; ++i) {
                // The last slice goes back to the first vertex of the ring, so the seam has no
                // doubled vertices.
                const int j = (i + 1) % slices;
                auto at = [&](const Row& row, int slice) {
                    return static_cast<uint16_t>(row.first + (row.single ? 0 : slice));
                };
                // A band that touches the axis needs one triangle per slice, as the second would
                // have no area. A tip uses its vertex i, whose normal points to the middle of
                // slice i.
                if (a.single || a.tip) {
                    AddTriangle(mesh, at(a, i), at(b, i), at(b, j));
                } else if (b.single || b.tip) {
                    AddTriangle(mesh, at(a, i), at(a, j), at(b, i));
                } else {
                    AddTriangle(mesh, at(a, i), at(a, j), at(b, j));
                    AddTriangle(mesh, at(a, i), at(b, j), at(b, i));
                }
            }
        }
    }
    return mesh;
}

// A flat disc of radius 0.5 at height y facing `side` (+1 up, -1 down): a fan over its rim
// alone, two triangles fewer than a fan from a centre vertex.
void AddDisc(Mesh& mesh, int slices, float y, float side) {
    // The disc has its own rim vertices at the same angles as Lathe's: they meet the side without
    // a gap, yet keep a vertical normal, so the edge looks sharp.
    const auto first = static_cast<uint16_t>(mesh.positions.size());
    for (int i = 0; i < slices; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(slices);
        AddVertex(mesh, {0.5f * std::cos(a), y, 0.5f * std::sin(a)}, {0.0f, side, 0.0f});
    }
    // Every triangle shares the first rim vertex: 6 slices give 4 triangles.
    for (int i = 1; i + 1 < slices; ++i) {
        AddTriangle(mesh, first, static_cast<uint16_t>(first + i),
                    static_cast<uint16_t>(first + i + 1));
    }
}

void Append(Mesh& to, const Mesh& from) {
    // Must be read before the insertions below. Indices in `from` count from its own first vertex,
    // so after a disc of 16 vertices index 3 becomes 19.
    const auto base = static_cast<uint16_t>(to.positions.size());
    to.positions.insert(to.positions.end(), from.positions.begin(), from.positions.end());
    to.normals.insert(to.normals.end(), from.normals.begin(), from.normals.end());
    for (uint16_t i : from.indices) {
        to.indices.push_back(static_cast<uint16_t>(base + i));
    }
}

// Rows of a half-sphere of radius 0.5 from the pole (k = 0) to the equator, at height
// `centre` with the pole towards `side` (+1 up, -1 down).
void AddCap(std::vector<ProfilePoint>& out, int stacks, float centre, float side, bool pole,
            bool equator) {
    // Leaving out an end row lets two caps share it: with 4 stacks and no equator k runs from 0 to
    // 3.
    for (int k = pole ? 0 : 1; k <= (equator ? stacks : stacks - 1); ++k) {
        const float phi = 0.5f * kPi * static_cast<float>(k) / static_cast<float>(stacks);
        // Exact values at the equator, since the cosine of a rounded half pi is not quite 0 and
        // would tilt the normal.
        const float s = k == stacks ? 1.0f : std::sin(phi);
        const float c = k == stacks ? 0.0f : std::cos(phi);
        out.push_back(
            {k == 0 ? 0.0f : 0.5f * s, centre + side * 0.5f * c, k == 0 ? 0.0f : s, side * c});
    }
}

}  // namespace

// Matches the whole name in lower case; anything else gives nullopt rather than a default shape.
std::optional<PrimitiveTypes> MeshBuilder::Parse(std::string_view name) {
    static constexpr std::pair<std::string_view, PrimitiveTypes> kNames[] = {
        {"box", PrimitiveTypes::Box},       {"cylinder", PrimitiveTypes::Cylinder},
        {"sphere", PrimitiveTypes::Sphere}, {"cone", PrimitiveTypes::Cone},
        {"torus", PrimitiveTypes::Torus},   {"capsule", PrimitiveTypes::Capsule},
    };
    for (const auto& [n, p] : kNames) {
        if (n == name) {
            return p;
        }
    }
    return std::nullopt;
}

// The axes whose faces can be left out on request. A cone has one flat face, its base, and it goes
// by the y bit.
unsigned MeshBuilder::FlatFaces(PrimitiveTypes primitive) {
    switch (primitive) {
        case PrimitiveTypes::Box:
            return kFacesX | kFacesY | kFacesZ;
        case PrimitiveTypes::Cylinder:
        case PrimitiveTypes::Cone:
            return kFacesY;
        default:
            return 0;
    }
}

unsigned MeshBuilder::EdgeOnFaces(PrimitiveTypes primitive, const glm::mat4& model,
                                  const glm::vec3& view) {
    const unsigned faces = FlatFaces(primitive);
    // A zero view gives no direction to test against, so no face is left out.
    if (view == glm::vec3(0.0f) || faces == 0) {
        return 0;
    }
    const glm::vec3 c[3] = {glm::vec3(model[0]), glm::vec3(model[1]), glm::vec3(model[2])};
    unsigned omit = 0;
    for (int axis = 0; axis < 3; ++axis) {
        // Relies on kFacesX, kFacesY and kFacesZ being bits 0, 1 and 2.
        const unsigned bit = 1u << axis;
        if ((faces & bit) == 0) {
            continue;
        }
        // The cross product of the other two axes stays perpendicular to the face under uneven
        // scale or shear, where the transformed axis itself may not.
        const glm::vec3 normal = glm::cross(c[(axis + 1) % 3], c[(axis + 2) % 3]);
        const float length = glm::length(normal);
        // Scaling the tolerance by the length saves a division. For a view of unit length it
        // accepts faces within about 0.006 degrees of edge-on; a face scaled to no area is left
        // out as well.
        if (length < 1e-12f || std::abs(glm::dot(normal, view)) <= 1e-4f * length) {
            omit |= bit;
        }
    }
    return omit;
}

Mesh MeshBuilder::Box(unsigned omit) {
    Mesh mesh;
    // Face normal, then two edge directions whose cross product is the normal.
    const glm::vec3 faces[6][3] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    for (const auto& f : faces) {
        // Opposite faces share a bit, so kFacesX drops both +x and -x. With nothing omitted the
        // box has 24 vertices and 36 indices.
        const unsigned axis = f[0].x != 0 ? kFacesX : f[0].y != 0 ? kFacesY : kFacesZ;
        if (omit & axis) {
            continue;
        }
        const glm::vec3 c = f[0] * 0.5f, u = f[1] * 0.5f, v = f[2] * 0.5f;
        // The corners follow one another around the face, so the first index is enough to name all
        // four. Faces share no vertices, which keeps each normal flat up to the edge.
        const uint16_t a = AddVertex(mesh, c - u - v, f[0]);
        AddVertex(mesh, c + u - v, f[0]);
        AddVertex(mesh, c + u + v, f[0]);
        AddVertex(mesh, c - u + v, f[0]);
        AddTriangle(mesh, a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 2));
        AddTriangle(mesh, a, static_cast<uint16_t>(a + 2), static_cast<uint16_t>(a + 3));
    }
    return mesh;
}

Mesh MeshBuilder::Cylinder(int segments, bool caps) {
    Mesh mesh;
    if (caps) {
        AddDisc(mesh, segments, 0.5f, 1.0f);
    }
    // Lathe numbers its vertices from 0, so the side is built as a mesh of its own and appended
    // after the top disc.
    Append(mesh, Lathe({{{0.5f, 0.5f, 1, 0}, {0.5f, -0.5f, 1, 0}}}, segments, false));
    if (caps) {
        AddDisc(mesh, segments, -0.5f, -1.0f);
    }
    return mesh;
}

Mesh MeshBuilder::Cone(int segments, bool base) {
    // The side rises 1 over a radius of 0.5: its normal is (1, 0.5) in the half-plane.
    const float nr = 1.0f / std::sqrt(1.25f), ny = 0.5f / std::sqrt(1.25f);
    // The apex has radius 0 but nr of about 0.894, so Lathe treats it as a tip with one normal per
    // slice, not as a single pole.
    Mesh mesh = Lathe({{{0, 0.5f, nr, ny}, {0.5f, -0.5f, nr, ny}}}, segments, false);
    if (base) {
        AddDisc(mesh, segments, -0.5f, -1.0f);
    }
    return mesh;
}

Mesh MeshBuilder::Sphere(int segments) {
    // At least 2 stacks, so that a ring lies between the poles; 16 segments give 8 stacks and 9
    // profile points.
    const int stacks = std::max(2, segments / 2);
    std::vector<ProfilePoint> profile;
    for (int k = 0; k <= stacks; ++k) {
        const float phi = kPi * static_cast<float>(k) / static_cast<float>(stacks);
        // The sine of a rounded pi is not exactly 0, and Lathe would miss the bottom pole.
        const float s = (k == 0 || k == stacks) ? 0.0f : std::sin(phi);
        const float c = std::cos(phi);
        profile.push_back({0.5f * s, 0.5f * c, s, c});
    }
    return Lathe({profile}, segments, false);
}

Mesh MeshBuilder::Capsule(int segments, float height) {
    // `height` is relative to a width of 1, and the two caps take 1 of it: height 3 gives half =
    // 1, with equators at y = 1 and -1 and poles at 1.5 and -1.5.
    const float half = std::max(0.0f, height - 1.0f) * 0.5f;  // of the straight part
    const int stacks = std::max(1, segments / 4);
    std::vector<ProfilePoint> profile;
    AddCap(profile, stacks, half, 1.0f, true, true);
    std::vector<ProfilePoint> bottom;
    // Without a straight part both equators would be one ring.
    AddCap(bottom, stacks, -half, -1.0f, true, half > 1e-4f);
    // The bottom cap was built from its pole up. Reversed, it continues the profile downwards, and
    // the band between the two equators becomes the straight side.
    profile.insert(profile.end(), bottom.rbegin(), bottom.rend());
    return Lathe({profile}, segments, false);
}

Mesh MeshBuilder::Torus(int segments, float tube) {
    // `tube` is the tube's thickness as a share of the outer diameter: 0.25 gives r = 0.125 and
    // ring = 0.375, so the outer radius stays 0.5. At the upper limit of 0.5 the hole closes.
    const float r = std::clamp(tube, 0.01f, 0.5f) * 0.5f;
    const float ring = 0.5f - r;
    const int around = std::max(3, segments / 2);
    std::vector<ProfilePoint> profile;
    for (int k = 0; k < around; ++k) {
        const float a = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(around);
        // Kept off the axis so the lathe never takes a point for a pole.
        profile.push_back(
            {std::max(1e-4f, ring + r * std::cos(a)), r * std::sin(a), std::cos(a), std::sin(a)});
    }
    return Lathe({profile}, segments, true);
}

glm::vec3 MeshBuilder::ScaleOf(PrimitiveTypes primitive, glm::vec3 size) {
    switch (primitive) {
        case PrimitiveTypes::Box:
            return size;
        case PrimitiveTypes::Cylinder:
        case PrimitiveTypes::Cone:
            // Depth follows width to keep the section round; size.z is ignored.
            return {size.x, size.y, size.x};
        case PrimitiveTypes::Sphere:
        case PrimitiveTypes::Torus:
        case PrimitiveTypes::Capsule:
            // Uniform, so round parts stay round. For the torus and the capsule size.y takes
            // effect through the mesh, by the ratio in Build.
            return glm::vec3(size.x);
    }
    return size;
}

MeshBuilder::Shape MeshBuilder::Build(PrimitiveTypes primitive, glm::vec3 size, int segments,
                                      unsigned omit) {
    segments = std::clamp(segments, kMinSegments, kMaxSegments);
    // Drops bits the shape has no flat faces for, so they cannot create duplicate cache entries.
    omit &= FlatFaces(primitive);
    int ratio = 0;  // thousandths, for the shapes whose proportions live in the mesh
    const glm::vec3 scale = ScaleOf(primitive, size);
    switch (primitive) {
        case PrimitiveTypes::Box:
            // A box ignores the segment count, so one key serves every value.
            segments = 0;
            break;
        case PrimitiveTypes::Torus:
            // Rounding lets nearly equal proportions share a mesh: size 2 by 0.5 gives ratio 250,
            // which reaches Torus as 0.25.
            ratio = size.x > 0 ? static_cast<int>(std::lround(
                                     std::clamp(size.y / size.x, 0.01f, 0.5f) * 1000.0f))
                               : 250;
            break;
        case PrimitiveTypes::Capsule:
            // Width 1 and height 2.5 give 2500. A height below the width counts as equal to it,
            // which leaves no straight part.
            ratio = size.x > 0 ? static_cast<int>(std::lround(
                                     std::clamp(size.y / size.x, 1.0f, 100.0f) * 1000.0f))
                               : 1000;
            break;
        default:
            break;
    }

    static std::mutex mutex;
    static std::map<std::tuple<PrimitiveTypes, int, int, unsigned>, std::unique_ptr<Mesh>> cache;
    // Held while a mesh is built too, so two threads asking for the same shape cannot both make
    // it.
    const std::lock_guard lock(mutex);
    // A miss inserts an empty pointer. If the maker throws, it stays empty and the next call tries
    // again.
    auto& slot = cache[{primitive, segments, ratio, omit}];
    if (!slot) {
        const float f = static_cast<float>(ratio) / 1000.0f;
        switch (primitive) {
            case PrimitiveTypes::Box:
                slot = std::make_unique<Mesh>(Box(omit));
                break;
            case PrimitiveTypes::Cylinder:
                slot = std::make_unique<Mesh>(Cylinder(segments, (omit & kFacesY) == 0));
                break;
            case PrimitiveTypes::Sphere:
                slot = std::make_unique<Mesh>(Sphere(segments));
                break;
            case PrimitiveTypes::Cone:
                slot = std::make_unique<Mesh>(Cone(segments, (omit & kFacesY) == 0));
                break;
            case PrimitiveTypes::Torus:
                slot = std::make_unique<Mesh>(Torus(segments, f));
                break;
            case PrimitiveTypes::Capsule:
                slot = std::make_unique<Mesh>(Capsule(segments, f));
                break;
        }
    }
    // Entries are never erased and each mesh has its own allocation, so the pointer stays valid as
    // the map grows. The cache keeps ownership.
    return {slot.get(), scale};
}

}  // namespace host
