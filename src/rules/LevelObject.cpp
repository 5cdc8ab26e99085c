/*
 * Binds the members of a drop-list entry to their data names.
 */
#include "rules/LevelObject.h"

#include "host/data/FieldTraits.h"

namespace game {

void LevelObject::Describe(host::RecordBuilder<LevelObject>& r) {
    r.Field("objectType", &LevelObject::objectType).Field("chance", &LevelObject::chance);
}

}  // namespace game
