#pragma once

#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "host/scene/Component.h"

namespace game {

// Visual effects and floating score messages. For now it records what it is asked to show.
class EffectsController : public host::Component {
public:
    static inline host::Ref<EffectsController> instance;

    void ShowConfetti();
    void DestroyConfetti();
    void ShowConfettiMerge(glm::vec2 position);
    void ShowPointsMergeMessage(glm::vec2 position, const std::string& text);
    void ShowHit(glm::vec2 position);
    void ShowEndLevelObjectDestroy(glm::vec2 position);

    std::vector<std::string> calls;

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;
};

}  // namespace game
