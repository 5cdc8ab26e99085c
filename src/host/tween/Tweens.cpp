/*
 * Advances value animations from the scene clock. Adding one stores a reader; Run calls it once
 * the delay is over, keeps the setter it returns and feeds that eased progress on each pass.
 * Finished entries leave the list before their completion calls run.
 */
#include "host/tween/Tweens.h"

#include <algorithm>

#include "host/Log.h"

namespace host {

Tweens::Id Tweens::Add(const LifeToken& target, Begin begin, Options options) {
    const Id id = _nextId++;
    const double start = _time.time + std::max(0.0f, options.delay);
    const double end = start + std::max(0.0f, options.duration);
    _running.push_back(Running{id, target, start, end, std::move(options), std::move(begin), {}});
    return id;
}

Tweens::Id Tweens::MoveY(SceneObject& target, float worldY, Options options) {
    Ref<SceneObject> ref(&target);
    return Add(
        target.LifeTokenOf(),
        [ref, worldY]() -> Apply {
            // Needs no null check, since Run reads the start only after finding the target alive.
            const float from = ref->Position().y;
            return [ref, from, worldY](float p) {
                if (SceneObject* o = ref.Get()) {
                    glm::vec3 at = o->Position();
                    // Weighting both ends gives exactly the target at p = 1, where adding a scaled
                    // difference could round. An overshooting p goes past it: from 0 to 10, p =
                    // 1.1 gives 11.
                    at.y = from * (1.0f - p) + worldY * p;
                    o->SetPosition(at);
                }
            };
        },
        std::move(options));
}

Tweens::Id Tweens::ScaleTo(SceneObject& target, const glm::vec3& localScale, Options options) {
    Ref<SceneObject> ref(&target);
    return Add(
        target.LifeTokenOf(),
        [ref, localScale]() -> Apply {
            const glm::vec3 from = ref->LocalScale();
            return [ref, from, localScale](float p) {
                if (SceneObject* o = ref.Get()) {
                    o->SetLocalScale(from * (1.0f - p) + localScale * p);
                }
            };
        },
        std::move(options));
}

void Tweens::Kill(Id id) {
    std::erase_if(_running, [id](const Running& r) { return r.id == id; });
}

bool Tweens::IsRunning(Id id) const {
    return std::any_of(_running.begin(), _running.end(),
                       [id](const Running& r) { return r.id == id; });
}

void Tweens::Run(Scene&) {
    const double now = _time.time;
    std::vector<std::function<void()>> completions;
    // Animations started by a completion call begin with the next pass.
    const size_t count = _running.size();
    std::vector<bool> finished(count, false);
    for (size_t i = 0; i < count; ++i) {
        Running& r = _running[i];
        if (!r.target || !r.target->alive) {
            finished[i] = true;
            continue;
        }
        if (now + kEndTolerance < r.begin) {
            continue;  // still in its delay
        }
        if (!r.apply) {
            r.apply = r.read();
        }
        const bool done = now + kEndTolerance >= r.end;
        const double length = r.end - r.begin;
        // From 2 to 4, a clock of 2.5 gives 0.25. Once done, t is exactly 1 even if the clock is a
        // hair short, and a zero length never divides.
        const float t = done || length <= 0 ? 1.0f : static_cast<float>((now - r.begin) / length);
        r.apply(Easing::Evaluate(r.options.ease, t, r.options.overshoot));
        if (done) {
            finished[i] = true;
            if (r.options.onComplete) {
                // Moved out because the entry is erased before the call is made.
                completions.push_back(std::move(r.options.onComplete));
            }
        }
    }
    size_t index = 0;
    std::erase_if(_running, [&](const Running&) {
        // Entries added during the loop lie beyond count and have no flag, so they are kept.
        const bool gone = index < count && finished[index];
        ++index;
        return gone;
    });
    // After the list is settled, so a completion may start or kill animations freely.
    for (auto& call : completions) {
        GuardedCall("tween completion", call);
    }
}

}  // namespace host
