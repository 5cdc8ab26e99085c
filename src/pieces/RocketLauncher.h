#pragma once

#include "host/particles/ParticleEffect.h"
#include "host/physics/Rigidbody.h"
#include "host/scene/Component.h"
#include "host/time/Routine.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// The rocket: its first contact fires it off with one kick to its own body, sideways towards
// the middle of the field and upwards (the higher it first touches something, the harder),
// and a puff of smoke for a second. A rocket already on its way out does not fire.
class RocketLauncher : public host::Component {
public:
    static void Describe(host::TypeBuilder<RocketLauncher>& t);

    // The upward part of the kick is the rocket's height plus this.
    static constexpr float kLift = 24.0f;
    static constexpr float kSmokeSeconds = 1.0f;

    host::Ref<host::ParticleEffect> rocketSmoke;  // scene data

    bool Launched() const { return _launched; }

    void OnStart() override;
    void OnContactBegin(const host::Collision& collision) override;

private:
    host::Routine DestroySmoke();

    bool _launched = false;
    host::Ref<host::Rigidbody> _rigidbody;
};

}  // namespace game
