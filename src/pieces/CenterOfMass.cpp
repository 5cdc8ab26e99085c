/*
 * Passes the configured point to the object's rigid body once at start, then copies the body's
 * position on each update; without a body it does nothing.
 */
#include "pieces/CenterOfMass.h"

#include "host/data/FieldTraits.h"
#include "host/scene/SceneObject.h"

namespace game {

void CenterOfMass::Describe(host::TypeBuilder<CenterOfMass>& t) {
    t.Field("CenterOfMass2", &CenterOfMass::CenterOfMass2);
}

void CenterOfMass::OnStart() {
    r = Object().GetComponent<host::Rigidbody>();
    if (r) {
        r->SetCenterOfMass(CenterOfMass2);
    }
}

void CenterOfMass::OnUpdate() {
    if (r) {
        center = r->Position();
    }
}

}  // namespace game
