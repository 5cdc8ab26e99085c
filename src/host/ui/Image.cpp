/*
 * Registers each data member with the type builder under its own name; fillAmount is bound
 * directly, bypassing SetFillAmount, so FillAmount() clamps again on reading.
 */
#include "host/ui/Image.h"

#include "host/data/FieldTraits.h"

namespace host {

void Image::Describe(TypeBuilder<Image>& t) {
    t.Field("sprite", &Image::sprite)
        .Field("color", &Image::color)
        .Field("bottomTint", &Image::bottomTint)
        .Field("cornerRadius", &Image::cornerRadius)
        .Field("softness", &Image::softness)
        .Field("fillHorizontal", &Image::fillHorizontal)
        .Field("fillAmount", &Image::fillAmount)
        .Field("blocksTouches", &Image::blocksTouches);
}

}  // namespace host
