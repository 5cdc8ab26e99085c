#pragma once

#include <cstdint>

#include "host/scene/Component.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// The gasoline can: its first contact sets it off with a boom and a camera shake; every piece
// with a collider on the layer "object" within `explosionRadius` of the can is blown up
// through its Destructor (once per piece, however many of its colliders lie in the blast),
// and the can removes itself. It explodes once: a can already on its way out (exploded, cut,
// blown up by another can) ignores further contacts.
class GasolineBomb : public host::Component {
public:
    static void Describe(host::TypeBuilder<GasolineBomb>& t);

    float explosionRadius = 0;  // scene data, world units

    void OnStart() override;
    void OnContactBegin(const host::Collision& collision) override;

private:
    uint32_t _objectMask = 0;
};

}  // namespace game
