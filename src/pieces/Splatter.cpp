/*
 * Shows paint on a piece, pays for it and fades it out. Splat sets the flag and schedules
 * ClearSplate, which starts the SplateFade routine. The flag falls when the fade ends, and only
 * then can the piece be painted and paid for again.
 */
#include "pieces/Splatter.h"

#include <algorithm>

#include "host/data/FieldTraits.h"
#include "host/scene/Scene.h"
#include "rules/GameController.h"

namespace game {

void Splatter::Describe(host::TypeBuilder<Splatter>& t) {
    t.Field("splatSpriteObject", &Splatter::splatSpriteObject);
    t.Method("ClearSplate", &Splatter::ClearSplate);
}

float Splatter::FadedAlpha(float t) {
    // Alpha falls slowly at first, then faster: 1 at t = 0, about 0.5 at t = 3, and the clamp
    // holds it at 0 from about t = 4.24.
    return std::max(0.0f, 1.0f - (30.0f * t * t + 0.5f * t) / 540.0f);
}

void Splatter::OnStart() {
    if (splatSpriteObject) {
        splatSpriteObject->SetActive(false);
        _splatSprite = splatSpriteObject->GetComponent<host::SpriteRenderer>();
    }
}

void Splatter::Splat(glm::vec2) {
    if (_isSplat) {
        return;
    }
    _isSplat = true;
    if (splatSpriteObject) {
        splatSpriteObject->SetActive(true);
    }
    SetStrength(1.0f);
    if (GameController* game = GameController::instance.Get()) {
        game->AddPoints(kPoints, Object(), "");
    }
    // Scheduled by the name given to t.Method in Describe, so the two strings must stay the same.
    Invoke("ClearSplate", kFadeDelay);
}

void Splatter::ClearSplate() {
    _splatterFade = StartRoutine(SplateFade());
}

host::Routine Splatter::SplateFade() {
    float t = 0;
    while (t < kFadeSeconds) {
        co_await host::EndOfFrame{};
        t += Scene().Time().deltaTime;
        SetStrength(FadedAlpha(t));
    }
    _isSplat = false;
}

void Splatter::SetStrength(float alpha) {
    if (!splatSpriteObject) {
        return;
    }
    for (host::SpriteRenderer* sprite :
         splatSpriteObject->GetComponentsInChildren<host::SpriteRenderer>()) {
        sprite->color.a = alpha;
    }
}

}  // namespace game
