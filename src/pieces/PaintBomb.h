#pragma once

#include <cstdint>

#include "host/scene/Component.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// The paint can: its first contact bursts paint over every piece with a collider on the
// layer "object" within `explosionRadius` that can show a splat (a Splatter on its body
// object). The can stays in play as an ordinary piece and never splatters again; one already
// on its way out (cut, blown up) does not splatter at all.
class PaintBomb : public host::Component {
public:
    static void Describe(host::TypeBuilder<PaintBomb>& t);

    float explosionRadius = 0;  // scene data, world units

    bool Detonated() const { return _detonated; }

    void OnStart() override;
    void OnContactBegin(const host::Collision& collision) override;

private:
    bool _detonated = false;
    uint32_t _objectMask = 0;
};

}  // namespace game
