#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "host/render/Camera.h"
#include "host/scene/Component.h"
#include "host/scene/SceneObject.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// Sets the orthographic size of its cameras, once when created, so that a sample object
// exactly fills the screen's width (Vertical) or height (Horizontal).
class CameraSizeController : public host::Component {
public:
    enum class Orientation : int32_t {
        Vertical = 0,    // the view is as wide as the sample
        Horizontal = 1,  // the view is as high as the sample
    };

    static void Describe(host::TypeBuilder<CameraSizeController>& t);

    // Scene data.
    std::vector<host::Ref<host::Camera>> mainCameras;
    host::Ref<host::SceneObject> sampleObject;
    Orientation orientation = Orientation::Vertical;

    void OnCreate() override;

    // Scene data names the orientation; the loader finds this by argument-dependent lookup.
    friend bool ParseEnum(std::string_view name, Orientation& value) {
        static constexpr std::array<std::string_view, 2> kNames{"Vertical", "Horizontal"};
        for (size_t i = 0; i < kNames.size(); ++i) {
            if (kNames[i] == name) {
                value = static_cast<Orientation>(i);
                return true;
            }
        }
        return false;
    }
};

}  // namespace game
