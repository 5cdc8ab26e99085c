#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "host/scene/Ref.h"
#include "host/scene/Scene.h"
#include "host/scene/SceneObject.h"
#include "host/time/Time.h"
#include "host/tween/Easing.h"

namespace host {

// Value animation of one scene, in game time: a colour, a world height or a local scale runs
// from the value it has when the animation begins (after its delay) to a target, along an
// easing curve, and may call back when it completes. The scene runs every animation once a
// frame as its first frame pass, after the after-frame calls and before drawing.
//
// Each animation keeps its begin and end as game times of the scene's clock, not as a sum of
// frame steps, so animations of one length started in one frame finish in the same frame at
// any frame rate. One whose target is gone (destroyed at the end of an earlier frame) ends
// without its completion call.
class Tweens : public FramePass {
public:
    using Id = uint64_t;
    struct Options {
        float duration = 1.0f;  // seconds of game time
        float delay = 0.0f;     // seconds of game time before it begins
        Ease ease = Ease::Linear;
        float overshoot = Easing::kBackOvershoot;
        // Called once, in the frame pass that reaches the end, after the end value is set.
        std::function<void()> onComplete;
    };
    // Sets the value for eased progress p (0 at the start, 1 at the end, where the value is
    // exactly the start or the target).
    using Apply = std::function<void(float p)>;
    // Reads the value's start when the animation begins and returns how to set it.
    using Begin = std::function<Apply()>;

    // An animation ends in the first frame whose game time is this close to its end, so frame
    // steps that add up to its length a hair short in float still end it on time.
    static constexpr double kEndTolerance = 1e-5;

    explicit Tweens(const Time& time) : _time(time) {}

    // The general form: an animation of whatever `begin` reads, alive while `target` is.
    Id Add(const LifeToken& target, Begin begin, Options options);

    // The `color` (glm::vec4) of a component.
    template <class T>
    Id Color(T& target, const glm::vec4& to, Options options);
    // The object's world y; its x and z stay wherever they are meanwhile.
    Id MoveY(SceneObject& target, float worldY, Options options);
    Id ScaleTo(SceneObject& target, const glm::vec3& localScale, Options options);

    // Ends an animation where it is, without its completion call.
    void Kill(Id id);
    bool IsRunning(Id id) const;
    size_t Count() const { return _running.size(); }

    void Run(Scene& scene) override;

private:
    struct Running {
        Id id;
        LifeToken target;
        double begin;  // game time at which it begins
        double end;
        Options options;
        Begin read;
        Apply apply;  // set once it has begun
    };

    const Time& _time;
    Id _nextId = 1;
    std::vector<Running> _running;
};

template <class T>
Tweens::Id Tweens::Color(T& target, const glm::vec4& to, Options options) {
    Ref<T> ref(&target);
    return Add(
        target.LifeTokenOf(),
        [ref, to]() -> Apply {
            const glm::vec4 from = ref->color;
            return [ref, from, to](float p) {
                if (T* t = ref.Get()) {
                    t->color = from * (1.0f - p) + to * p;
                }
            };
        },
        std::move(options));
}

}  // namespace host
