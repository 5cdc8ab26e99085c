#pragma once

#include "host/scene/Component.h"
#include "host/scene/SceneObject.h"
#include "host/ui/Button.h"
#include "host/ui/UiSystem.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// A press on a locked button answered on screen: when a touch begins on the button of its
// object while it takes no press, `target` (the object itself unless the data names another)
// shakes sideways for a moment, beside the locked sound.
class RefusedShake : public host::Component {
public:
    static constexpr float kSeconds = 0.4f;     // real time
    static constexpr float kAmplitude = 18.0f;  // reference units
    static constexpr float kWaves = 3.5f;

    host::Ref<host::SceneObject> target;  // scene data; the object itself when unset

    static void Describe(host::TypeBuilder<RefusedShake>& t);

    bool Shaking() const { return _left > 0; }

    void OnCreate() override;
    void OnDestroy() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    void Start();
    void Place(float offset);

    host::Ref<host::Button> _button;
    host::UiSystem::ObserverId _observer = 0;
    float _left = 0;
    float _restX = 0;
};

}  // namespace game
