#include "presentation/CameraShake.h"

#include "host/data/FieldTraits.h"
#include "host/scene/Scene.h"

namespace game {

// One running shake's claim on its component's shared rest position. It lives in the routine's
// frame, so it is given back however the routine ends: done, stopped, or freed with its scene.
class ShakeHold {
public:
    ShakeHold(CameraShake& owner, host::Ref<host::SceneObject> target)
        : _owner(&owner), _target(std::move(target)) {
        if (owner._runningShakes++ == 0) {
            owner._sharedRest = _target->LocalPosition();
        }
    }
    ShakeHold(const ShakeHold&) = delete;
    ShakeHold& operator=(const ShakeHold&) = delete;
    ~ShakeHold() {
        CameraShake* owner = _owner.Get();
        if (!owner) {
            return;
        }
        // A transform already gone (scene torn down) is left alone.
        if (--owner->_runningShakes == 0 && _target) {
            _target->SetLocalPosition(owner->_sharedRest);
        }
    }

    const glm::vec3& Rest() const { return _owner->_sharedRest; }

private:
    host::Ref<CameraShake> _owner;
    host::Ref<host::SceneObject> _target;
};

void CameraShake::Describe(host::TypeBuilder<CameraShake>& t) {
    t.Field("_cameraTransform", &CameraShake::_cameraTransform)
        .Field("_shakeTime", &CameraShake::_shakeTime, host::Range::From(0, 60))
        .Field("_magnitude", &CameraShake::_magnitude, host::Range::From(0, 100));
}

void CameraShake::OnCreate() {
    instance = this;
}

void CameraShake::Shake() {
    if (!_cameraTransform) {
        return;
    }
    StartRoutine(ShakeCoroutine());
}

host::Routine CameraShake::ShakeCoroutine() {
    const host::Ref<host::SceneObject> target = _cameraTransform;
    if (!target) {
        co_return;
    }
    // Each shake keeps the settings it started with.
    const float duration = _shakeTime;
    const float magnitude = _magnitude;
    const ShakeHold hold(*this, target);
    float elapsed = 0;
    while (elapsed < duration) {
        if (!target) {
            co_return;
        }
        // Drawn one after the other: the order of the draws is part of a seed's replay.
        const float u = Scene().Random().Range(-1.0f, 1.0f);
        const float v = Scene().Random().Range(-1.0f, 1.0f);
        target->SetLocalPosition({u * magnitude, v * magnitude, hold.Rest().z});
        elapsed += Scene().Time().deltaTime;
        co_await host::NextFrame{};
    }
}

}  // namespace game
