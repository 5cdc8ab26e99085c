#pragma once

#include "host/particles/ParticleEffect.h"
#include "host/scene/Component.h"
#include "rules/ObjectTypes.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// What every piece carries: its type, whether it rides the conveyor, its trail and hit
// effects, and its removal at the end of a level.
class Object : public host::Component {
public:
    static void Describe(host::TypeBuilder<Object>& t);

    ObjectTypes objectType = ObjectTypes::BankIron;  // scene data
    host::Ref<host::ParticleEffect> trailParticles;  // scene data

    bool OnKonveier() const { return _onKonveier; }
    void SetOnKonveier(bool value);
    ObjectTypes GetObjectType() const { return objectType; }
    void EndLevelDestroySelfDestroy();

    void OnCreate() override;
    void OnContactBegin(const host::Collision& collision) override;
    void OnDestroy() override;

private:
    bool _onKonveier = false;
};

}  // namespace game
