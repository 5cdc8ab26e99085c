#pragma once

#include <glm/vec2.hpp>

#include "host/render/SpriteRenderer.h"
#include "host/scene/Component.h"
#include "host/scene/SceneObject.h"
#include "host/time/Routine.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// Lets a piece show a paint splat: a splat shows its image at full strength and pays 10
// points; 2 s later it starts to fade, and 9 s into the fade the piece can take a new splat
// (the image stays, at the strength it reached). A splat changes nothing in play.
//
// The fade follows game time, not the frame count: the strength after t seconds of fading is
// 1 - (30 t^2 + t / 2) / 540, never below 0, so it is gone 4.25 s into the fade at any frame
// rate.
class Splatter : public host::Component {
public:
    static void Describe(host::TypeBuilder<Splatter>& t);

    static constexpr int kPoints = 10;
    static constexpr float kFadeDelay = 2.0f;    // seconds from a splat to its fade
    static constexpr float kFadeSeconds = 9.0f;  // from the fade's start to a new splat
    // The splat's strength t seconds into its fade.
    static float FadedAlpha(float t);

    // The splat image, part of the piece's template; its renderer's alpha is the strength.
    // Other sprites below it (droplets) keep the same alpha.
    host::Ref<host::SceneObject> splatSpriteObject;  // scene data

    // `position` is where the paint came from; the image shows where the template puts it.
    void Splat(glm::vec2 position);
    void ClearSplate();

    bool IsSplat() const { return _isSplat; }
    float Strength() const { return _splatSprite ? _splatSprite->color.a : 0.0f; }

    void OnStart() override;

private:
    host::Routine SplateFade();
    void SetStrength(float alpha);

    host::Ref<host::SpriteRenderer> _splatSprite;
    host::RoutineHandle _splatterFade;
    bool _isSplat = false;
};

}  // namespace game
