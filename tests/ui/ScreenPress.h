// Presses a button of the scene's user interface the way a finger does: down and up on the
// middle of its rectangle.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/testing/HeadlessContext.h"
#include "host/ui/UiLayout.h"

namespace game::testing {

// Lets the button's screen finish opening first. Returns whether the button was on screen.
inline bool PressButton(host::HeadlessContext& ctx, const std::string& path) {
    ctx.StepSeconds(0.5f);
    const host::SceneObject* button = ctx.Scene().Find(path);
    const auto rect = button ? host::UiLayout::ScreenRect(*button) : std::nullopt;
    if (!rect) {
        ADD_FAILURE() << path << " is not on screen";
        return false;
    }
    ctx.Tap({(rect->x + rect->z) * 0.5f, (rect->y + rect->w) * 0.5f});
    ctx.Step(2);
    return true;
}

}  // namespace game::testing
