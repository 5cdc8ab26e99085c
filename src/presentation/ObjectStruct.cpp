/*
 * Binds a template entry's two fields to the names that its data uses for them.
 */
#include "presentation/ObjectStruct.h"

#include "host/data/FieldTraits.h"

namespace game {

void ObjectStruct::Describe(host::RecordBuilder<ObjectStruct>& r) {
    r.Field("objectPrefab", &ObjectStruct::objectPrefab)
        .Field("objectType", &ObjectStruct::objectType);
}

}  // namespace game
