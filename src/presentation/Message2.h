#pragma once

#include <glm/vec2.hpp>
#include <string>

#include "host/render/WorldText.h"
#include "host/scene/Component.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// One floating score message: placed, filled in and animated by SetText, and removed when
// its rise is over, 2 s of game time later. Over that time it rises 3 units, shrinks in
// flashes to three quarters of its size during the first 0.75 s (still easy to read), and
// fades to white at alpha 0.2 from 1 s on.
class Message2 : public host::Component {
public:
    static void Describe(host::TypeBuilder<Message2>& t);

    static constexpr float kDepth = -3.0f;  // in front of the pile and its effects
    static constexpr float kRise = 3.0f;
    static constexpr float kRiseSeconds = 2.0f;
    static constexpr float kShrinkSeconds = 0.75f;
    static constexpr float kShrunkScale = 0.75f;
    static constexpr float kFadeSeconds = 1.0f;
    static constexpr float kFadeDelay = 1.0f;

    // The text element; the rise moves its own object (put it on the message's object, so the
    // shrink scales it where it stands).
    host::Ref<host::WorldText> messageText;  // scene data

    void SetText(const std::string& text, glm::vec2 position);
};

}  // namespace game
