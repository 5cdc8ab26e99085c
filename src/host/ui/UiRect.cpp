/*
 * Registers an element's placement values with the type builder under their member names; UiLayout
 * reads them again at each layout, so changes need no notification.
 */
#include "host/ui/UiRect.h"

#include "host/data/FieldTraits.h"

namespace host {

void UiRect::Describe(TypeBuilder<UiRect>& t) {
    t.Field("anchorMin", &UiRect::anchorMin)
        .Field("anchorMax", &UiRect::anchorMax)
        .Field("pivot", &UiRect::pivot)
        .Field("position", &UiRect::position)
        .Field("size", &UiRect::size)
        .Field("scale", &UiRect::scale)
        .Field("safeArea", &UiRect::safeArea);
}

}  // namespace host
