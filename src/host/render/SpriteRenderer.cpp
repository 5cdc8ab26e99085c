/*
 * Lists a sprite component's data fields for the type builder and works out the size it is drawn
 * at.
 */
#include "host/render/SpriteRenderer.h"

#include "host/data/FieldTraits.h"
#include "host/render/Sprite.h"

namespace host {

void SpriteRenderer::Describe(TypeBuilder<SpriteRenderer>& t) {
    t.Field("sprite", &SpriteRenderer::sprite)
        .Field("color", &SpriteRenderer::color)
        .Field("size", &SpriteRenderer::size, Range::From(0, 1e4))
        .Field("sortingOrder", &SpriteRenderer::sortingOrder)
        .Field("round", &SpriteRenderer::round);
}

glm::vec2 SpriteRenderer::DrawSize() const {
    glm::vec2 s = size;
    if (sprite && sprite->pixelsPerUnit > 0) {
        const glm::vec2 fromSprite{sprite->rect.z / sprite->pixelsPerUnit,
                                   sprite->rect.w / sprite->pixelsPerUnit};
        // Each axis falls back on its own, without keeping proportions: a 200 x 100 sprite at 100
        // pixels per unit with size (0, 3) gives (2, 3).
        if (s.x == 0) {
            s.x = fromSprite.x;
        }
        if (s.y == 0) {
            s.y = fromSprite.y;
        }
    }
    return s;
}

}  // namespace host
