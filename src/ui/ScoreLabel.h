#pragma once

#include <cstdint>
#include <string>

#include "host/ui/UiText.h"
#include "rules/GameData.h"

namespace game {

// The screens' "+points" line.
struct ScoreLabel {
    static std::string Plus(int32_t points) { return "+" + std::to_string(points); }

    // The points of the game just played.
    static void ShowGameScore(host::UiText* label) {
        if (label) {
            label->SetText(Plus(GameData::Score()));
        }
    }
};

}  // namespace game
