/*
 * Ties each data name of a text label to its member for the type builder; only the font size
 * carries a range.
 */
#include "host/render/TextLabel.h"

#include "host/data/FieldTraits.h"

namespace host {

void TextLabel::Describe(TypeBuilder<TextLabel>& t) {
    t.Field("text", &TextLabel::text)
        .Field("color", &TextLabel::color)
        .Field("fontSize", &TextLabel::fontSize, Range::Above(0, 1000))
        .Field("anchor", &TextLabel::anchor)
        .Field("shadowColor", &TextLabel::shadowColor);
}

}  // namespace host
