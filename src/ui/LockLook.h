#pragma once

#include "host/scene/Component.h"
#include "host/scene/SceneObject.h"
#include "host/ui/Button.h"

namespace game {

// The switches the level locks work with; each does nothing for an unassigned part.
struct LockLook {
    static void SetPressable(host::Button* button, bool pressable) {
        if (button) {
            button->SetInteractable(pressable);
        }
    }
    static void SetShown(host::SceneObject* object, bool shown) {
        if (object) {
            object->SetActive(shown);
        }
    }
    static void SetShown(host::Component* part, bool shown) {
        if (part) {
            part->Object().SetActive(shown);
        }
    }
};

}  // namespace game
