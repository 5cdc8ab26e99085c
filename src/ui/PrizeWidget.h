#pragma once

#include "ui/Widget.h"

namespace game {

// The prize pop-up: it opens with confetti and the prize sound, and closes by itself 5 seconds
// later.
class PrizeWidget : public Widget {
public:
    static constexpr float kShownSeconds = 5.0f;

    void Show() override;
    void Hide() override;
};

}  // namespace game
