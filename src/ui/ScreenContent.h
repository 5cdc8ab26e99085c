#pragma once

#include <vector>

#include "host/scene/SceneObject.h"
#include "host/ui/Animator.h"

namespace game {

// What menus and widgets share: the content switched on and off together, and the animator
// that plays the screen open and closed through "IsOpen".
struct ScreenContent {
    static constexpr const char* kOpenParameter = "IsOpen";

    // The direct children of the screen's object, in child order.
    static std::vector<host::Ref<host::SceneObject>> ChildrenOf(const host::SceneObject& screen) {
        std::vector<host::Ref<host::SceneObject>> children;
        for (size_t i = 0; i < screen.ChildCount(); ++i) {
            children.emplace_back(&screen.Child(i));
        }
        return children;
    }

    static void SetActive(const std::vector<host::Ref<host::SceneObject>>& objects, bool active) {
        for (const auto& object : objects) {
            if (object) {
                object->SetActive(active);
            }
        }
    }

    static void Open(host::Animator* animator) {
        if (animator) {
            animator->SetBool(kOpenParameter, true);
        }
    }

    // Starts closing; returns how long the content stays on: the duration of the state the
    // animator last played (the open one, which it has not left yet).
    static float Close(host::Animator* animator) {
        if (!animator) {
            return 0.0f;
        }
        animator->SetBool(kOpenParameter, false);
        return animator->CurrentStateDuration();
    }
};

}  // namespace game
