/*
 * Marks the loss of a piece with a puff and a rising, fading text, both pulled inside the camera's
 * view so that they can be seen. ShowLost does the whole job in one call and then leaves the mark
 * to its tweens, the last of which destroys it. The puff and the mark are independent: either
 * template may be missing, and the point is still worked out and returned.
 */
#include "presentation/LostMarks.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

#include "host/data/FieldTraits.h"
#include "host/data/Range.h"
#include "host/render/Camera.h"
#include "host/render/WorldText.h"
#include "host/scene/Scene.h"
#include "host/tween/Tweens.h"

namespace game {

namespace {
constexpr float kPuffZ = -1.0f;
constexpr float kMarkZ = -3.0f;  // in front of the pile and its effects, like a score
const glm::quat kUnrotated(1.0f, 0.0f, 0.0f, 0.0f);
}  // namespace

void LostMarks::Describe(host::TypeBuilder<LostMarks>& t) {
    t.Field("puff", &LostMarks::puff)
        .Field("mark", &LostMarks::mark)
        .Field("markSeconds", &LostMarks::markSeconds, host::Range::Above(0, 60))
        .Field("markRise", &LostMarks::markRise, host::Range::Within(100))
        .Field("sideInset", &LostMarks::sideInset, host::Range::From(0, 100))
        .Field("bottomInset", &LostMarks::bottomInset, host::Range::From(0, 100))
        .Field("topInset", &LostMarks::topInset, host::Range::From(0, 100));
}

void LostMarks::OnCreate() {
    instance = this;
}

glm::vec3 LostMarks::ShowLost(const glm::vec3& where) {
    glm::vec3 at = where;
    if (const host::Camera* camera = Scene().MainCamera()) {
        const glm::vec3 eye = camera->Object().Position();
        const float h = camera->OrthographicSize(), w = h * camera->Aspect();
        // A narrow view leaves no room between the insets: the middle then.
        const auto clampInto = [](float v, float low, float high) {
            // std::clamp needs low <= high, so crossed limits are handled apart.
            return low <= high ? std::clamp(v, low, high) : (low + high) * 0.5f;
        };
        // With the camera at (0, 0), a half height of 5, an aspect of 0.5 and the default insets,
        // x is held to -1.8..1.8 and y to -3.4..1. A piece lost at (4, -8) is marked at (1.8,
        // -3.4).
        at.x = clampInto(where.x, eye.x - w + sideInset, eye.x + w - sideInset);
        at.y = clampInto(where.y, eye.y - h + bottomInset, eye.y + h - topInset);
    }
    if (const host::SceneObject* made = puff.Get()) {
        Scene().Instantiate(*made, {at.x, at.y, kPuffZ}, kUnrotated);
    }
    const host::SceneObject* made = mark.Get();
    if (!made) {
        return at;
    }
    host::SceneObject& shown = Scene().Instantiate(*made, {at.x, at.y, kMarkZ}, kUnrotated);
    host::WorldText* text = shown.GetComponent<host::WorldText>();
    if (!text) {
        // No tween will run to remove this one, so it is given the same lifetime here.
        Scene().Destroy(shown, markSeconds);
        return at;
    }
    host::Tweens& tweens = Scene().Tweens();
    host::Tweens::Options fade;
    // Delay and fade add up to markSeconds: at 1.2 s the mark stays at full strength for 0.48 s
    // and fades for 0.72 s, ending together with the rise that destroys it.
    fade.duration = markSeconds * 0.6f;
    fade.delay = markSeconds * 0.4f;
    glm::vec4 clear = text->color;
    clear.a = 0;
    tweens.Color(*text, clear, std::move(fade));
    host::Tweens::Options rise;
    rise.duration = markSeconds;
    // Holds a reference rather than a pointer, since the mark may be gone before the tween
    // completes.
    rise.onComplete = [self = host::Ref<host::SceneObject>(&shown)] {
        if (host::SceneObject* done = self.Get()) {
            done->Scene()->Destroy(*done);
        }
    };
    tweens.MoveY(shown, at.y + markRise, std::move(rise));
    return at;
}

}  // namespace game
