#pragma once

#include "host/scene/Component.h"
#include "host/scene/SceneObject.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// Development aid for a box-shaped body: while showRays is set, draws every frame a red debug
// line of rayDistance from each of eight markers on the box's outline straight outward. It
// changes nothing in play.
class BoxRaycasting : public host::Component {
public:
    static void Describe(host::TypeBuilder<BoxRaycasting>& t);

    // Scene data.
    bool showRays = false;
    float rayDistance = 0;  // world units; negative turns the rays inward
    host::Ref<host::SceneObject> bottomLeft;
    host::Ref<host::SceneObject> bottomRight;
    host::Ref<host::SceneObject> leftTop;
    host::Ref<host::SceneObject> leftBottom;
    host::Ref<host::SceneObject> rightTop;
    host::Ref<host::SceneObject> rightBottom;
    host::Ref<host::SceneObject> topLeft;
    host::Ref<host::SceneObject> topRight;

    void OnUpdate() override;
};

}  // namespace game
