/*
 * Lists the mesh component's fields by name for TypeBuilder, with number ranges for three of them;
 * segments may reach 256 here, though MeshBuilder clamps to 64.
 */
#include "host/render/MeshRenderer.h"

#include "host/data/FieldTraits.h"

namespace host {

void MeshRenderer::Describe(TypeBuilder<MeshRenderer>& t) {
    t.Field("primitive", &MeshRenderer::primitive)
        .Field("size", &MeshRenderer::size, Range::From(0, 1e4))
        .Field("segments", &MeshRenderer::segments, Range::From(3, 256))
        .Field("color", &MeshRenderer::color)
        .Field("offset", &MeshRenderer::offset, Range::Within(1e4))
        .Field("rotation", &MeshRenderer::rotation);
}

}  // namespace host
