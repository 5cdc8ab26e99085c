#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <optional>
#include <vector>

namespace host {

class Scene;
class SceneObject;
class UiCanvas;

// One element of a canvas as laid out on the screen this frame.
struct UiElement {
    SceneObject* object = nullptr;
    const UiCanvas* canvas = nullptr;
    glm::vec2 min{0.0f}, max{0.0f};  // screen pixels, origin bottom left, y up
    float pixelsPerUnit = 1.0f;      // screen pixels per reference unit, all scales included
    float opacity = 1.0f;            // the animators' on the way down
    glm::vec4 tint{1.0f};            // a not-interactable button's tint, on the button itself
    bool greyed = false;             // ...which also drains its colour first
    bool touchable = true;           // no animator on the way down keeps touches out

    bool Contains(glm::vec2 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
};

// Lays out the user interface: every active object under an active, enabled UiCanvas, by its
// UiRect (or its parent's rectangle where it has none), the animators' scale, offset and fade,
// and the pressed buttons' shrink.
class UiLayout {
public:
    // Every element of every canvas of the scene, in drawing order: canvases by sorting order,
    // then each parent before its children, children in order. A later element is drawn over
    // an earlier one. Without `pressedLook` pressed buttons keep their full size (touches are
    // tested against that, so a finger near the rim does not slip off as it shrinks).
    static void Collect(Scene& scene, std::vector<UiElement>& out, bool pressedLook = true);

    // One element's rectangle on the screen (x0, y0, x1, y1), as touches see it; nullopt for an
    // object that is not under a canvas or not active.
    static std::optional<glm::vec4> ScreenRect(const SceneObject& element);
};

}  // namespace host
