#pragma once

#include <vector>

#include "host/scene/Component.h"
#include "host/time/Routine.h"
#include "host/ui/Image.h"
#include "host/ui/UiText.h"
#include "rules/MenuTypes.h"
#include "ui/StarRule.h"

namespace host {
template <class T>
class TypeBuilder;
struct Sprite;
}  // namespace host

namespace game {

// The level end's title and stars: each showing of the level end names the level ("Level 3
// complete!") and fills as many of its stars as the level earned (StarRule, by the throws it
// took against the level's figures), one by one with a pop, and keeps the level's best.
class LevelEndStars : public host::Component {
public:
    static constexpr float kFirstAfter = 0.45f;  // game seconds: once the card has opened
    static constexpr float kBetween = 0.4f;      // from one star's start to the next's
    static constexpr float kPopSeconds = 0.25f;
    static constexpr float kPopScale = 1.6f;

    // Scene data.
    std::vector<host::Ref<host::Image>> stars;
    const host::Sprite* fullPicture = nullptr;
    const host::Sprite* emptyPicture = nullptr;
    host::Ref<host::UiText> title;
    std::vector<StarFigures> figures;

    static void Describe(host::TypeBuilder<LevelEndStars>& t);

    // The stars of the last showing; 0 before one.
    int32_t Earned() const { return _earned; }

    void OnStart() override;
    void OnDestroy() override;

private:
    void Follow(MenuTypes shown);
    host::Routine Fill(int32_t earned);

    int32_t _earned = 0;
    host::RoutineHandle _fill;
};

}  // namespace game
