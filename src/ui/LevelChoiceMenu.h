#pragma once

#include <cstdint>

#include "host/ui/UiText.h"
#include "ui/Menu.h"

namespace game {

// The level choice: it shows the accumulated score and awards the two one-time prizes when
// that score first reaches their thresholds. Each showing makes the level buttons and the
// endless panel work out their locks anew.
class LevelChoiceMenu : public Menu {
public:
    static constexpr int32_t kFirstPrizeScore = 10000;
    static constexpr int32_t kSecondPrizeScore = 100000;
    static constexpr float kFirstPrizeDelay = 0.5f;
    static constexpr float kSecondPrizeDelay = 1.5f;

    host::Ref<host::UiText> scoreText;  // scene data

    static void Describe(host::TypeBuilder<LevelChoiceMenu>& t);

    void Show() override;
};

}  // namespace game
