/*
 * Draws the frame's lit meshes with instancing. A frame runs Clear, Add for each mesh, Prepare
 * once, then DrawOpaque and DrawTransparent. Add turns a renderer into a draw record and uploads
 * its shape the first time it is met; Prepare sets the uniforms, sorts both lists and writes their
 * instances into one shared buffer. The draws find their instances by list position, so the lists
 * must not change between Prepare and the draws.
 */
#include "host/render/MeshPass.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <limits>
#include <tuple>

#include "host/Log.h"
#include "host/render/MeshBuilder.h"
#include "host/render/MeshRenderer.h"
#include "host/render/RenderView.h"
#include "host/render/Shaders.h"
#include "host/scene/SceneObject.h"

namespace host {

namespace {

// Columns of the cofactor matrix: the inverse transpose times the determinant. Unlike the
// inverse it exists for a scale of zero on some axis (flat scenery); the sign keeps normals
// outwards under a mirroring scale.
glm::mat3 NormalMatrix(const glm::mat4& model) {
    // For a scale of (2, 1, 0) the columns become (0, 0, 0), (0, 0, 0) and (0, 0, 2): the flat
    // side keeps its z normal. Results are therefore not of unit length.
    const glm::vec3 c0(model[0]), c1(model[1]), c2(model[2]);
    glm::mat3 m(glm::cross(c1, c2), glm::cross(c2, c0), glm::cross(c0, c1));
    // The dot product is the determinant. Under a scale of (-1, 1, 1) the raw cofactors would turn
    // a +y normal to -y; negating restores it.
    return glm::dot(c0, glm::cross(c1, c2)) < 0 ? -m : m;
}

bool Mirrors(const glm::mat4& model) {
    // True for an odd number of negative axis scales, which reverses the triangles' winding; two
    // negative scales amount to a rotation. A flattened model, with determinant 0, counts as not
    // mirrored.
    return glm::determinant(glm::mat3(model)) < 0;
}

}  // namespace

MeshPass::MeshPass()
    : _lit(gl::MakeProgram("the lit mesh shader", shaders::kLitVertex, shaders::kLitFragment)) {
    const GLuint lit = _lit.Id();
    _u = {glGetUniformLocation(lit, "uViewProjection"),
          glGetUniformLocation(lit, "uToLight"),
          glGetUniformLocation(lit, "uUp"),
          glGetUniformLocation(lit, "uCameraPosition"),
          glGetUniformLocation(lit, "uToCamera"),
          glGetUniformLocation(lit, "uOrthographic")};
    // Has to exist before the first Upload, which ties each mesh's vertex array to it.
    _instanceBuffer = gl::MakeBuffer();
}

// The uploaded meshes and the names already warned about are kept, so later frames neither upload
// nor warn again.
void MeshPass::Clear() {
    _opaque.clear();
    _transparent.clear();
}

void MeshPass::Add(const MeshRenderer& mesh, uint64_t step, float fraction,
                   glm::vec3 orthographicView) {
    const auto primitive = MeshBuilder::Parse(mesh.primitive);
    if (!primitive) {
        // One warning for each name, however many objects and frames use it.
        if (std::find(_unknownPrimitives.begin(), _unknownPrimitives.end(), mesh.primitive) ==
            _unknownPrimitives.end()) {
            _unknownPrimitives.push_back(mesh.primitive);
            WarnLog("no primitive named \"" + mesh.primitive + "\" (on " + mesh.Object().Name() +
                    "); it is not drawn");
        }
        return;
    }
    // Applies from right to left: the unit mesh is scaled to its size, rotated, moved by the
    // offset, then placed by the object's own transform.
    const glm::mat4 model =
        glm::scale(glm::translate(mesh.Object().DrawLocalToWorld(step, fraction), mesh.offset) *
                       glm::mat4_cast(mesh.rotation),
                   MeshBuilder::ScaleOf(*primitive, mesh.size));
    // Needs the finished matrix, which is why the scale comes from ScaleOf above: the mesh itself
    // can be picked only once the faces to omit are known.
    const unsigned omit = MeshBuilder::EdgeOnFaces(*primitive, model, orthographicView);
    const MeshBuilder::Shape shape = MeshBuilder::Build(*primitive, mesh.size, mesh.segments, omit);
    // The record points into `_meshes`, so entries there must not move while later Adds upload
    // more. Its depth stays 0 until Prepare. An alpha below 0.999 makes it transparent, so 0.99 is
    // sorted by depth while 0.9995 counts as opaque.
    MeshDraw d{&Upload(*shape.mesh), model, mesh.color, 0.0f, Mirrors(model)};
    (mesh.color.a < 0.999f ? _transparent : _opaque).push_back(d);
}

const MeshPass::GpuMesh& MeshPass::Upload(const Mesh& mesh) {
    // The mesh's address is the key. This relies on Build's meshes living as long as the program,
    // so that an address never comes to mean another mesh.
    auto it = _meshes.find(&mesh);
    if (it != _meshes.end()) {
        return it->second;
    }
    GpuMesh gpu{gl::MakeVertexArray(), gl::MakeBuffer(), gl::MakeBuffer(),
                static_cast<GLsizei>(mesh.indices.size())};
    std::vector<glm::vec3> interleaved;
    interleaved.reserve(mesh.positions.size() * 2);
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        interleaved.push_back(mesh.positions[i]);
        interleaved.push_back(mesh.normals[i]);
        // The farthest vertex from the mesh's origin, before scaling; Prepare uses it to bound how
        // deep an object reaches.
        gpu.radius = std::max(gpu.radius, glm::length(mesh.positions[i]));
    }
    glBindVertexArray(gpu.vao.Id());
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertices.Id());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(glm::vec3)),
                 interleaved.data(), GL_STATIC_DRAW);
    // The vertex array records this binding, so it must be bound first and stay bound until the
    // setup ends.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices.Id());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint16_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    gl::FloatAttribute(0, 3, 2 * sizeof(glm::vec3), 0);
    gl::FloatAttribute(1, 3, 2 * sizeof(glm::vec3), sizeof(glm::vec3));
    // Per-instance attributes read the shared instance buffer; DrawRuns points them at each
    // run's first instance.
    glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer.Id());
    // Locations 2 to 5 take the model's columns, 6 to 8 the normal matrix's and 9 the colour. A
    // divisor of 1 advances them once per instance instead of once per vertex.
    for (GLuint a = 2; a <= 9; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    return _meshes.emplace(&mesh, std::move(gpu)).first->second;
}

void MeshPass::Prepare(const RenderView& view) {
    // Binds by position, not by name: the list must follow the order of RenderView's members, and
    // swapping two of the same type would still compile.
    const auto& [viewProjection, eyePosition, forward, right, up, orthographic] = view;
    // From the upper left, in front: faces towards the camera and up are lit.
    const glm::vec3 toLight = glm::normalize(-forward * 0.55f + up * 0.7f - right * 0.45f);

    glUseProgram(_lit.Id());
    glUniformMatrix4fv(_u.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform3fv(_u.toLight, 1, glm::value_ptr(toLight));
    glUniform3fv(_u.up, 1, glm::value_ptr(up));
    glUniform3fv(_u.cameraPosition, 1, glm::value_ptr(eyePosition));
    const glm::vec3 toCamera = -forward;
    glUniform3fv(_u.toCamera, 1, glm::value_ptr(toCamera));
    glUniform1i(_u.orthographic, orthographic ? 1 : 0);
    // Depth is that of the object's origin along the view direction, not of its nearest point.
    for (auto& d : _transparent) {
        d.depth = glm::dot(glm::vec3(d.model[3]) - eyePosition, forward);
    }
    // Farthest first, so nearer surfaces blend over those behind. Being stable, the sort keeps
    // equal depths in the order they were added.
    std::stable_sort(_transparent.begin(), _transparent.end(),
                     [](const auto& a, const auto& b) { return a.depth > b.depth; });
    // Opaque objects in runs of one mesh and winding: one instanced draw per run. A draw
    // call costs far more than its vertices on a software rasteriser.
    std::stable_sort(_opaque.begin(), _opaque.end(), [](const auto& a, const auto& b) {
        return std::tie(a.mesh, a.mirrored) < std::tie(b.mesh, b.mirrored);
    });
    // With no opaque mesh this stays at minus infinity, so any finite depth counts as farther.
    _farthestOpaque = -std::numeric_limits<float>::infinity();
    for (const auto& d : _opaque) {
        // The longest axis scale widens the mesh's radius to cover its most stretched direction: a
        // radius of 0.5 with scales 1, 4 and 2 reaches 2 past the centre, so a centre at depth 10
        // gives 12.
        const float scale =
            std::max({glm::length(glm::vec3(d.model[0])), glm::length(glm::vec3(d.model[1])),
                      glm::length(glm::vec3(d.model[2]))});
        _farthestOpaque =
            std::max(_farthestOpaque, glm::dot(glm::vec3(d.model[3]) - eyePosition, forward) +
                                          d.mesh->radius * scale);
    }
    _instances.clear();
    // Runs after both sorts and puts opaque before transparent, the layout the draws count on:
    // with 3 opaque and 2 transparent meshes, the transparent ones are instances 3 and 4.
    for (const auto* list : {&_opaque, &_transparent}) {
        for (const auto& d : *list) {
            _instances.push_back({d.model, NormalMatrix(d.model), d.color});
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer.Id());
    gl::Refill(_instanceCapacity, _instances.data(), _instances.size() * sizeof(Instance));
}

void MeshPass::DrawOpaque(RenderStats& stats) {
    DrawRuns(_opaque, 0, stats);
}

void MeshPass::DrawTransparent(RenderStats& stats) {
    DrawRuns(_transparent, _opaque.size(), stats);
}

void MeshPass::DrawRuns(const std::vector<MeshDraw>& list, size_t firstInstance,
                        RenderStats& stats) {
    if (list.empty()) {
        return;
    }
    glUseProgram(_lit.Id());
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The instance attributes below read the buffer bound here.
    glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer.Id());
    // Joins neighbours only, so A, A, B, A makes three draws. The transparent list is sorted by
    // depth, not by mesh, and this keeps its back-to-front order.
    for (size_t i = 0; i < list.size();) {
        size_t end = i + 1;
        while (end < list.size() && list[end].mesh == list[i].mesh &&
               list[end].mirrored == list[i].mirrored) {
            ++end;
        }
        // The view mirrors z, so outside faces wind clockwise on screen.
        glFrontFace(list[i].mirrored ? GL_CCW : GL_CW);
        glBindVertexArray(list[i].mesh->vao.Id());
        // The draw call takes no first instance, so the attribute pointers are moved to the run's
        // start instead: firstInstance 3 and i 2 begin at the sixth Instance in the buffer.
        const size_t base = (firstInstance + i) * sizeof(Instance);
        // A matrix attribute takes one location per column, so each column gets its own pointer.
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
        // `count` is in indices, three to a triangle: 4 instances of a 36-index mesh add 48.
        stats.meshTriangles += static_cast<int>(end - i) * list[i].mesh->count / 3;
        ++stats.meshDrawCalls;
        i = end;
    }
    // Leaves culling off and the winding at GL's default for whatever draws next. The last run's
    // vertex array stays bound, so later code must bind its own before it binds an index buffer.
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
}

}  // namespace host
