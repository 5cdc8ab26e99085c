#include "pieces/ColliderTriggerSetter.h"

#include "host/data/FieldTraits.h"

namespace game {

void ColliderTriggerSetter::Describe(host::TypeBuilder<ColliderTriggerSetter>& t) {
    t.Field("boxColliders", &ColliderTriggerSetter::boxColliders)
        .Field("sphereColliders", &ColliderTriggerSetter::sphereColliders)
        .Field("meshColliders", &ColliderTriggerSetter::meshColliders);
}

// Switches the colliders on or off rather than into trigger mode: a riding piece must not
// even report overlaps, or it would start merges and saw cuts from the belt.
void ColliderTriggerSetter::SetTrigger(bool value) {
    for (const auto& collider : boxColliders) {
        if (collider) {
            collider->SetEnabled(value);
        }
    }
    for (const auto& collider : meshColliders) {
        if (collider) {
            collider->SetEnabled(value);
        }
    }
    for (const auto& collider : sphereColliders) {
        if (collider) {
            collider->SetEnabled(value);
        }
    }
}

}  // namespace game
