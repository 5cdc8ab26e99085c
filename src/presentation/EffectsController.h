#pragma once

#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "host/render/Camera.h"
#include "host/scene/Component.h"
#include "host/scene/SceneObject.h"
#include "presentation/SceneResources.h"

namespace game {

// Creates the visual effects and the floating score messages from the templates of the
// scene resources, and keeps the confetti so that it can be removed again.
//
// The plain effects are created at (x, y, -1) and end and remove themselves. The confetti
// goes at (0, s, -0.5), s the main camera's orthographic size, and runs until removed; a new
// confetti removes the one still running, so a confetti is never left running with nothing
// to remove it. A score message goes at (x, y) and removes itself 2 s later; one shown while
// others are still on screen where it would go stacks above them, so messages that come
// together (a chain of merges, a blast) stay apart and readable.
class EffectsController : public host::Component {
public:
    static inline host::Ref<EffectsController> instance;

    void ShowHit(glm::vec2 position);
    void ShowEndLevelObjectDestroy(glm::vec2 objectPosition);
    void ShowConfettiMerge(glm::vec2 position);
    void ShowPaintBomb(glm::vec2 position);
    void ShowBoom(glm::vec2 position);
    void ShowFireExplosion(glm::vec2 position);
    void ShowDeadBySaw(glm::vec2 position);
    // Nothing while the game-over screen is up.
    void ShowConfetti();
    void DestroyConfetti();
    void ShowPointsMergeMessage(glm::vec2 position, const std::string& text);

    // Messages closer than this sideways and upwards share a place: the newer one goes above.
    static constexpr float kStackWidth = 2.2f;
    static constexpr float kStackStep = 1.3f;  // world units; two lines of text, a little apart
    // Where a message for `position` goes among those on screen.
    glm::vec2 MessagePlace(glm::vec2 position);

    // The confetti created last; null once it is gone.
    host::SceneObject* ConfettiInstance() const { return _confettiInstance.Get(); }

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    // An instance of the resources' `effect` at (x, y, -1), unrotated, at the top of the
    // scene; none without a template.
    using Template = host::SceneObject* (SceneResources::*)() const;
    void ShowEffect(Template effect, glm::vec2 position);

    host::Ref<host::SceneObject> _confettiInstance;
    host::Ref<host::Camera> _mainCamera;
    std::vector<host::Ref<host::SceneObject>> _messages;  // those still on screen
};

}  // namespace game
