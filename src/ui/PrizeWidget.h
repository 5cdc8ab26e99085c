#pragma once

#include <vector>

#include "host/ui/Image.h"
#include "rules/MenuTypes.h"
#include "ui/Widget.h"

namespace game {

// The prize pop-up: it opens with confetti and the prize sound, and closes by itself 5 seconds
// later. Over the level choice its card takes the taps under it, so a tap meant to close it
// starts no level; once a level has started behind it, the card lets every tap through to the
// playfield, where a tap always throws.
class PrizeWidget : public Widget {
public:
    static constexpr float kShownSeconds = 5.0f;

    void WidgetInit() override;
    void Show() override;
    void Hide() override;

    void OnStart() override;
    void OnDestroy() override;

private:
    void FollowMenu(MenuTypes shown);
    void SetBlocking(bool blocking);

    // The card's images that block touches, as the data made them.
    std::vector<host::Ref<host::Image>> _blockers;
};

}  // namespace game
