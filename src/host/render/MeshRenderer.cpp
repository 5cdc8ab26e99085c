#include "host/render/MeshRenderer.h"

#include "host/data/FieldTraits.h"

namespace host {

void MeshRenderer::Describe(TypeBuilder<MeshRenderer>& t) {
    t.Field("primitive", &MeshRenderer::primitive)
        .Field("size", &MeshRenderer::size)
        .Field("segments", &MeshRenderer::segments)
        .Field("color", &MeshRenderer::color)
        .Field("offset", &MeshRenderer::offset)
        .Field("rotation", &MeshRenderer::rotation);
}

}  // namespace host
