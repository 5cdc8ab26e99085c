#pragma once

#include <optional>

#include <glm/vec2.hpp>

#include "host/ui/Button.h"
#include "ui/Widget.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// The pause card over the game in play: Resume, the level choice and the sound switch. While
// it is up game time stands still (time scale 0) and no tap throws; Resume gives the level its
// own time scale back. Its animator runs on real time, so it opens and closes while the game
// stands. The pause button of the game screen opens it; the program presses that button for
// the Esc key and when the window is hidden, so a recording holds the pause as a touch.
class PauseWidget : public Widget {
public:
    static inline host::Ref<PauseWidget> instance;

    // Scene data: the button on the game screen that opens the card, and the card's Resume.
    host::Ref<host::Button> pauseButton;
    host::Ref<host::Button> resumeButton;

    static void Describe(host::TypeBuilder<PauseWidget>& t);

    // Whether the card is up (from its showing until Resume or the level choice).
    static bool Paused();
    // Where to tap to open the card (the pause button's middle, screen pixels), while the game
    // screen is up and takes it; nullopt otherwise.
    static std::optional<glm::vec2> PauseButtonAt();
    // Where Resume is while the card is open and takes touches.
    static std::optional<glm::vec2> ResumeButtonAt();

    // The pause button's press: opens the card over the game in play.
    void Pause();
    // The card's buttons.
    void Resume();
    void ToLevelChoice();

    void Show() override;
    void Hide() override;

    void OnCreate() override;

private:
    bool _paused = false;
};

}  // namespace game
