/*
 * Puts short-lived visuals into the scene by instantiating templates held by SceneResources. The
 * plain effects share one path, ShowEffect, and are not remembered afterwards. The confetti and
 * the score messages are remembered by reference: the confetti so that a level start or a newer
 * confetti can remove it, the messages so that MessagePlace can stack a new one clear of those
 * still showing. When the resources or the template are missing, a request does nothing.
 */
#include "presentation/EffectsController.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "host/scene/Scene.h"
#include "presentation/Message2.h"
#include "presentation/SceneResources.h"
#include "rules/EventController.h"
#include "rules/MenuTypes.h"
#include "ui/MenuController.h"

namespace game {

namespace {
constexpr float kEffectZ = -1.0f;
constexpr float kConfettiZ = -0.5f;
constexpr float kMessageZ = 0.0f;
// Where the start-up message shows, with no text.
constexpr glm::vec2 kStartupMessageAt{0.0f, 10.0f};
const glm::quat kUnrotated(1.0f, 0.0f, 0.0f, 0.0f);

const SceneResources* Resources() {
    return SceneResources::instance.Get();
}
}  // namespace

void EffectsController::OnCreate() {
    instance = this;
}

void EffectsController::OnStart() {
    // Confetti left over from one level goes when the next starts. OnDestroy has to name the same
    // object and method to take this back.
    EventController::LevelStart().Subscribe(this, &EffectsController::DestroyConfetti);
    ShowPointsMergeMessage(kStartupMessageAt, "");
    _mainCamera = Scene().MainCamera();
}

void EffectsController::OnDestroy() {
    EventController::LevelStart().Unsubscribe(this, &EffectsController::DestroyConfetti);
}

void EffectsController::ShowEffect(Template effect, glm::vec2 position) {
    const SceneResources* resources = SceneResources::instance.Get();
    // The caller picks the template through a pointer to member, so one body serves the plain
    // effects. A null template ends here just as missing resources do.
    if (const host::SceneObject* made = resources ? (resources->*effect)() : nullptr) {
        Scene().Instantiate(*made, {position.x, position.y, kEffectZ}, kUnrotated);
    }
}

void EffectsController::ShowHit(glm::vec2 position) {
    ShowEffect(&SceneResources::HitEffectPrefab, position);
}

void EffectsController::ShowEndLevelObjectDestroy(glm::vec2 objectPosition) {
    ShowEffect(&SceneResources::EndLevelObjectDestroyPrefab, objectPosition);
}

void EffectsController::ShowConfettiMerge(glm::vec2 position) {
    ShowEffect(&SceneResources::ConfettiMergePrefab, position);
}

void EffectsController::ShowPaintBomb(glm::vec2 position) {
    ShowEffect(&SceneResources::PaintBombExplosionPrefab, position);
}

void EffectsController::ShowBoom(glm::vec2 position) {
    ShowEffect(&SceneResources::BoomPrefab, position);
}

void EffectsController::ShowFireExplosion(glm::vec2 position) {
    ShowEffect(&SceneResources::FireExplosionPrefab, position);
}

void EffectsController::ShowDeadBySaw(glm::vec2 position) {
    ShowEffect(&SceneResources::DeadByChainSawPrefab, position);
}

void EffectsController::ShowConfetti() {
    // Without a menu instance the game counts as not over, and the confetti shows.
    if (const MenuController* menu = MenuController::instance.Get();
        menu && menu->CurrentMenu() == MenuTypes::GameOver) {
        return;
    }
    const host::SceneObject* confetti = Resources() ? Resources()->ConfettiPrefab() : nullptr;
    if (!confetti) {
        return;
    }
    // The running one would be out of reach once the reference moves on: it would loop on.
    DestroyConfetti();
    // _mainCamera is filled in OnStart, so a call before that, or after that camera is gone, asks
    // the scene instead. With no camera at all the confetti goes to y = 0.
    const host::Camera* camera = _mainCamera ? _mainCamera.Get() : Scene().MainCamera();
    const float s = camera ? camera->orthographicSize : 0.0f;
    _confettiInstance = &Scene().Instantiate(*confetti, {0.0f, s, kConfettiZ}, kUnrotated);
}

void EffectsController::DestroyConfetti() {
    if (host::SceneObject* confetti = _confettiInstance.Get()) {
        Scene().Destroy(*confetti);
    }
}

glm::vec2 EffectsController::MessagePlace(glm::vec2 position) {
    // Messages already gone or about to go hold no place. Each reference left can then be read
    // below without a null check.
    std::erase_if(_messages, [](const host::Ref<host::SceneObject>& m) {
        return !m || m->IsBeingDestroyed();
    });
    // All rise alike, so one placed above another stays above it. A few passes: moving above
    // one message may bring it level with the next.
    glm::vec2 at = position;
    // With messages at (0, 3) and (0, 4.5), a request for (0.5, 3.4) moves to y = 4.3 above the
    // first, then to 5.8 above the second; x stays as asked. The pass limit ends the loop whatever
    // the positions are.
    for (size_t pass = 0; pass <= _messages.size(); ++pass) {
        bool moved = false;
        for (const host::Ref<host::SceneObject>& m : _messages) {
            const glm::vec3 p = m->Position();
            if (std::abs(p.x - at.x) < kStackWidth && std::abs(p.y - at.y) < kStackStep) {
                at.y = p.y + kStackStep;
                moved = true;
            }
        }
        if (!moved) {
            break;
        }
    }
    return at;
}

void EffectsController::ShowPointsMergeMessage(glm::vec2 position, const std::string& text) {
    const host::SceneObject* message = Resources() ? Resources()->ScoreMessagePrefab() : nullptr;
    if (!message) {
        return;
    }
    const glm::vec2 at = MessagePlace(position);
    host::SceneObject& shown = Scene().Instantiate(*message, {at.x, at.y, kMessageZ}, kUnrotated);
    _messages.emplace_back(&shown);
    if (auto* message2 = shown.GetComponent<Message2>()) {
        message2->SetText(text, at);
    } else {
        Scene().Destroy(shown, Message2::kRiseSeconds);  // a message that cannot show goes too
    }
}

}  // namespace game
