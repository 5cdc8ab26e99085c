#pragma once

#include "host/physics/Collider.h"
#include "host/scene/Component.h"
#include "host/time/Routine.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// The chain saw: its first contact with anything starts it; for `workTime` seconds it
// trembles in place and cuts every piece whose collider enters its blade, a trigger volume of
// its own body that is off except while it runs. It runs once; afterwards it is an ordinary
// piece. A saw that is itself on its way out (cut, blown up) starts and cuts nothing.
class ChainSaw : public host::Component {
public:
    static void Describe(host::TypeBuilder<ChainSaw>& t);

    host::Ref<host::BoxCollider> sawCollider;  // scene data: the blade
    float workTime = 0;                        // scene data: seconds it runs

    bool IsUsed() const { return _sawIsUsed; }
    bool IsRunning() const { return _sawIsRun; }

    void OnContactBegin(const host::Collision& collision) override;
    void OnTriggerEnter(host::Collider& other) override;

private:
    host::Routine RunSaw();

    bool _sawIsUsed = false;
    bool _sawIsRun = false;
};

}  // namespace game
