#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <optional>

#include "host/render/SpriteRenderer.h"
#include "host/scene/Component.h"
#include "host/scene/SceneObject.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// A faint line from the piece on the belt down to where it would land, and a shadow there the
// width of the piece, so a player can aim. Each frame it casts rays straight down from across
// the piece's footprint through the physics world (a thrown piece falls straight, keeping no
// belt speed) and takes the highest surface they meet. Over nothing, past the platform's
// edge, the line runs off the bottom of the view in `offColor`. It only reads the world: a
// game plays the same with it or without it.
class LandingGuide : public host::Component {
public:
    static void Describe(host::TypeBuilder<LandingGuide>& t);

    // Scene data: the line and the shadow, plain sprites sized here.
    host::Ref<host::SpriteRenderer> line;
    host::Ref<host::SpriteRenderer> shadow;
    float lineWidth = 0.05f;
    float shadowHeight = 0.16f;
    glm::vec4 onColor{1.0f, 1.0f, 1.0f, 0.35f};
    glm::vec4 offColor{1.0f, 0.35f, 0.3f, 0.45f};
    float depth = -1.4f;  // world z, in front of the pile

    // Where the piece's lowest point would first touch, and the x of the piece's middle;
    // none while no piece can be thrown or when it would fall past everything.
    struct Landing {
        float x = 0;
        float y = 0;
    };
    std::optional<Landing> Aim() const { return _aim; }
    bool Shown() const { return _shown; }

    void OnStart() override;
    void OnLateUpdate() override;

private:
    // The piece's solid shapes' extent about its origin (it only moves along the belt).
    struct Footprint {
        float left = 0, right = 0, bottom = 0;
    };
    static std::optional<Footprint> Measure(const host::SceneObject& piece);
    void Hide();

    host::Ref<host::SceneObject> _measured;
    std::optional<Footprint> _footprint;
    std::optional<Landing> _aim;
    bool _shown = false;
};

}  // namespace game
