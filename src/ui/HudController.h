#pragma once

#include <string>
#include <vector>

#include "host/scene/Component.h"

namespace game {

// The in-game HUD. For now it records what it is asked to show.
class HudController : public host::Component {
public:
    static inline host::Ref<HudController> instance;

    void InitHud(bool isEndless);
    void ShowScore();
    void ShowLifes();
    void Reset();

    std::vector<std::string> calls;

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;
};

}  // namespace game
