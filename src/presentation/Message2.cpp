/*
 * Animates one floating score message and removes it at the end. SetText places the message,
 * writes its text and starts three tweens side by side: a delayed fade, a rise and a shrink. The
 * rise decides the lifetime, as its completion destroys the whole message object.
 */
#include "presentation/Message2.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <utility>

#include "host/data/FieldTraits.h"
#include "host/scene/Scene.h"
#include "host/scene/SceneObject.h"
#include "host/tween/Tweens.h"

namespace game {

namespace {
// The fade stops short of fully transparent, so it is the destroy that takes the message off the
// screen.
constexpr glm::vec4 kFadedColor{1.0f, 1.0f, 1.0f, 0.2f};
constexpr glm::vec3 kFullScale{1.0f, 1.0f, 0.0f};
constexpr glm::vec3 kShrunk{Message2::kShrunkScale, Message2::kShrunkScale, 0.0f};
}  // namespace

void Message2::Describe(host::TypeBuilder<Message2>& t) {
    t.Field("messageText", &Message2::messageText);
}

void Message2::SetText(const std::string& text, glm::vec2 position) {
    host::SceneObject& message = Object();
    // Replaces the depth the creator chose with kDepth. It comes before the rise, whose target is
    // computed from this position.
    message.SetPosition({position.x, position.y, kDepth});
    if (!messageText) {
        Scene().Destroy(message, kRiseSeconds);  // nothing to show; it goes all the same
        return;
    }
    messageText->SetText(text);

    host::Tweens& tweens = Scene().Tweens();
    host::Tweens::Options fade;
    fade.duration = kFadeSeconds;
    fade.delay = kFadeDelay;
    fade.ease = host::Ease::OutBack;
    tweens.Color(*messageText, kFadedColor, std::move(fade));

    host::Tweens::Options rise;
    rise.duration = kRiseSeconds;
    rise.onComplete = [self = host::Ref<host::SceneObject>(&message)] {
        if (host::SceneObject* done = self.Get()) {
            done->Scene()->Destroy(*done);
        }
    };
    tweens.MoveY(messageText->Object(), message.Position().y + kRise, std::move(rise));

    // Set before the tween starts, so the shrink begins at full size whatever scale the template
    // has.
    message.SetLocalScale(kFullScale);
    host::Tweens::Options shrink;
    shrink.duration = kShrinkSeconds;
    shrink.ease = host::Ease::Flash;
    tweens.ScaleTo(message, kShrunk, std::move(shrink));
}

}  // namespace game
