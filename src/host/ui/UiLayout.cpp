#include "host/ui/UiLayout.h"

#include <algorithm>

#include "host/scene/Scene.h"
#include "host/scene/SceneObject.h"
#include "host/ui/Animator.h"
#include "host/ui/Button.h"
#include "host/ui/UiCanvas.h"
#include "host/ui/UiRect.h"

namespace host {

namespace {

// Where the walk stands: the parent's rectangle in its own units and how those units reach
// the screen (screen = origin + unit * local).
struct Frame {
    glm::vec2 min{0.0f}, max{0.0f};
    glm::vec2 origin{0.0f};
    float unit = 1.0f;
    float opacity = 1.0f;
    glm::vec4 tint{1.0f};  // this element's own, not handed down
    bool greyed = false;   // likewise
    bool touchable = true;
    // The canvas's safe margins in its reference units (left, bottom, right, top): its own,
    // widened where the screen's notch or home bar reaches further.
    glm::vec4 safe{0.0f};
};

template <class T>
const T* Enabled(const SceneObject& object) {
    // A disabled component counts as a missing one, so switching off a UiRect puts its object back
    // on the parent's rectangle.
    const T* c = object.GetComponent<T>();
    return c && c->Enabled() ? c : nullptr;
}

// Lays out `object` inside `parent`; returns the frame its children are laid out in.
Frame Place(const SceneObject& object, const Frame& parent, bool pressedLook) {
    Frame f = parent;
    glm::vec2 pivotAt = (parent.min + parent.max) * 0.5f;
    float scale = 1.0f;
    if (const UiRect* rect = Enabled<UiRect>(object)) {
        glm::vec2 pmin = parent.min, pmax = parent.max;
        if (rect->safeArea) {
            pmin += glm::vec2(parent.safe.x, parent.safe.y);
            pmax -= glm::vec2(parent.safe.z, parent.safe.w);
        }
        const glm::vec2 span = pmax - pmin;
        const glm::vec2 amin = pmin + span * rect->anchorMin;
        const glm::vec2 amax = pmin + span * rect->anchorMax;
        const glm::vec2 size = (amax - amin) + rect->size;
        pivotAt = amin + (amax - amin) * rect->pivot + rect->position;
        f.min = pivotAt - size * rect->pivot;
        f.max = f.min + size;
        scale = rect->scale;
    }
    if (const Animator* animator = Enabled<Animator>(object)) {
        const glm::vec2 offset = animator->Offset();
        pivotAt += offset;
        f.min += offset;
        f.max += offset;
        scale *= animator->Scale();
        f.opacity *= animator->Opacity();
        f.touchable = f.touchable && animator->Touchable();
    }
    if (const Button* button = Enabled<Button>(object)) {
        if (pressedLook && button->PressedLook()) {
            scale *= button->pressedScale;
        }
        // Only the button's own pictures: its caption, lock or points keep their colours.
        f.tint = button->Interactable() ? glm::vec4(1.0f) : button->disabledTint;
        f.greyed = !button->Interactable();
    } else {
        f.tint = glm::vec4(1.0f);
        f.greyed = false;
    }
    // Scaling about the pivot: a local point q lands where pivot + scale * (q - pivot) did.
    f.origin = parent.origin + parent.unit * (1.0f - scale) * pivotAt;
    f.unit = parent.unit * scale;
    return f;
}

UiElement ElementOf(SceneObject& object, const UiCanvas& canvas, const Frame& f) {
    return {&object,
            &canvas,
            f.origin + f.unit * f.min,
            f.origin + f.unit * f.max,
            f.unit,
            f.opacity,
            f.tint,
            f.greyed,
            f.touchable};
}

Frame CanvasFrame(const UiCanvas& canvas, const Scene& scene) {
    Frame f;
    f.unit = canvas.ScaleFor(scene.ScreenSize());
    f.max = glm::vec2(scene.ScreenSize()) / f.unit;
    f.safe = glm::max(canvas.safeMargins, scene.SafeInsets() / f.unit);
    return f;
}

void Walk(SceneObject& object, const UiCanvas& canvas, const Frame& parent, bool pressedLook,
          std::vector<UiElement>& out) {
    const Frame f = Place(object, parent, pressedLook);
    out.push_back(ElementOf(object, canvas, f));
    for (size_t i = 0; i < object.ChildCount(); ++i) {
        SceneObject& child = object.Child(i);
        if (child.ActiveSelf() && child.IsAlive()) {
            Walk(child, canvas, f, pressedLook, out);
        }
    }
}

}  // namespace

void UiLayout::Collect(Scene& scene, std::vector<UiElement>& out, bool pressedLook) {
    out.clear();
    std::vector<UiCanvas*> canvases;
    for (Component* c : scene.LiveComponents()) {
        if (auto* canvas = dynamic_cast<UiCanvas*>(c); canvas && canvas->IsActiveAndEnabled()) {
            canvases.push_back(canvas);
        }
    }
    std::stable_sort(canvases.begin(), canvases.end(), [](const UiCanvas* a, const UiCanvas* b) {
        return a->sortingOrder < b->sortingOrder;
    });
    for (UiCanvas* canvas : canvases) {
        SceneObject& root = canvas->Object();
        const Frame screen = CanvasFrame(*canvas, scene);
        // The canvas's own object is the whole screen.
        out.push_back(ElementOf(root, *canvas, screen));
        for (size_t i = 0; i < root.ChildCount(); ++i) {
            SceneObject& child = root.Child(i);
            if (child.ActiveSelf() && child.IsAlive()) {
                Walk(child, *canvas, screen, pressedLook, out);
            }
        }
    }
}

std::optional<glm::vec4> UiLayout::ScreenRect(const SceneObject& element) {
    if (!element.Scene() || !element.ActiveInHierarchy()) {
        return std::nullopt;
    }
    std::vector<const SceneObject*> chain;
    const UiCanvas* canvas = nullptr;
    for (const SceneObject* o = &element; o; o = o->Parent()) {
        if (const UiCanvas* c = Enabled<UiCanvas>(*o)) {
            canvas = c;
            break;
        }
        chain.push_back(o);
    }
    if (!canvas) {
        return std::nullopt;
    }
    Frame f = CanvasFrame(*canvas, *element.Scene());
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        f = Place(**it, f, false);
    }
    const glm::vec2 min = f.origin + f.unit * f.min, max = f.origin + f.unit * f.max;
    return glm::vec4(min, max);
}

}  // namespace host
