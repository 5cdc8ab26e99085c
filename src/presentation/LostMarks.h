#pragma once

#include <glm/vec3.hpp>

#include "host/scene/Component.h"
#include "host/scene/SceneObject.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// Shows a piece leaving the playfield: a puff and a short mark ("-1") at the edge of the view
// nearest to where it went, so a player sees why it is gone; the mark rises a little and fades
// out over `markSeconds`.
class LostMarks : public host::Component {
public:
    static inline host::Ref<LostMarks> instance;
    static void Describe(host::TypeBuilder<LostMarks>& t);

    // Scene data: the puff (an effect that removes itself) and the mark (a world text).
    host::Ref<host::SceneObject> puff;
    host::Ref<host::SceneObject> mark;
    float markSeconds = 1.2f;
    float markRise = 1.0f;
    // How far inside the view's sides, bottom and top the mark stays, in world units.
    float sideInset = 0.7f;
    float bottomInset = 1.6f;
    float topInset = 4.0f;

    // A piece left the playfield at `where`. Returns the point at the view's edge where the
    // puff and the mark go.
    glm::vec3 ShowLost(const glm::vec3& where);

    void OnCreate() override;
};

}  // namespace game
