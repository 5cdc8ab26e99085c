#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <vector>

#include "host/scene/Component.h"
#include "host/scene/SceneObject.h"

namespace host {

template <class T>
class TypeBuilder;

// The root of a screen-space user interface, drawn over the world. Its children are laid out
// in reference units: a portrait picture of `referenceResolution`, scaled to the screen by
// matching its width (matchWidthOrHeight 0), its height (1) or a blend between them, so one
// layout fits every phone shape. The canvas covers the whole screen; `safeMargins` (left,
// bottom, right, top, in reference units) keep elements that ask for it clear of a notch or
// rounded corners. Canvases draw in order of `sortingOrder`, lowest first.
class UiCanvas : public Component {
public:
    glm::vec2 referenceResolution{1080.0f, 2340.0f};
    float matchWidthOrHeight = 0.0f;
    glm::vec4 safeMargins{0.0f};
    int sortingOrder = 0;

    static void Describe(TypeBuilder<UiCanvas>& t);

    // Screen pixels per reference unit for a screen of this size; 1 for an empty screen.
    float ScaleFor(glm::ivec2 screen) const;

    // The scale of the first canvas among these objects (scene data not yet alive), in the
    // order they are drawn in; 0 when there is none.
    static float FirstScale(const std::vector<std::unique_ptr<SceneObject>>& roots,
                            glm::ivec2 screen);
};

}  // namespace host
