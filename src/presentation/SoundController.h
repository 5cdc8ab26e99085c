#pragma once

#include <string_view>
#include <vector>

#include "host/scene/Component.h"
#include "host/ui/UiSystem.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// The game's sounds. The rules call in at their events the way they call the effects; the
// sounds themselves are the host's (made from data/sounds.json). Whether sound is on is the
// player's setting, kept across starts in the settings file (not in the progress store).
// While it lives, every button press from a touch is heard (kButton), and so is a touch on a
// button that takes no press (kLocked), whatever the button.
class SoundController : public host::Component {
public:
    static inline host::Ref<SoundController> instance;
    static void Describe(host::TypeBuilder<SoundController>& t);

    // The names in the sound bank that the game plays.
    static constexpr std::string_view kThrow = "Throw";
    static constexpr std::string_view kLand = "Land";
    static constexpr std::string_view kMerge = "Merge";
    static constexpr std::string_view kLost = "Lost";
    static constexpr std::string_view kLevelEnd = "LevelEnd";
    static constexpr std::string_view kGameOver = "GameOver";
    static constexpr std::string_view kSaw = "Saw";
    static constexpr std::string_view kBoom = "Boom";
    static constexpr std::string_view kSplat = "Splat";
    static constexpr std::string_view kRocket = "Rocket";
    static constexpr std::string_view kPrize = "Prize";
    static constexpr std::string_view kButton = "Button";
    static constexpr std::string_view kLocked = "Locked";
    static const std::vector<std::string_view>& SoundNames();
    // What a run's first seconds play: the first screen's buttons, the first throw and its
    // landing. The bank makes these before the others.
    static const std::vector<std::string_view>& FirstSounds();

    // The settings key: true while sound is on.
    static constexpr std::string_view kSoundOnSetting = "soundOn";

    // Scene data. A landing is heard from `landingMinImpulse` of contact impulse up, at
    // `landingMinVolume`, growing evenly with each doubling of the impulse to full volume at
    // `landingFullImpulse`. A merge rises `mergeSemitonesPerPiece` for each piece beyond three
    // and `mergeSemitonesPerCombo` for each combo step beyond the first, at most
    // `mergeMaxSemitones`.
    float landingMinImpulse = 1.0f;
    float landingFullImpulse = 25.0f;
    float landingMinVolume = 0.15f;
    float mergeSemitonesPerPiece = 2.0f;
    float mergeSemitonesPerCombo = 3.0f;
    float mergeMaxSemitones = 15.0f;

    // One of the names above, for an event that has nothing more to tell.
    void Play(std::string_view sound);
    // A thrown piece touched something this hard. Landings within one frame (both sides of a
    // contact, several colliders, pieces landing together) are heard as one, the hardest.
    void PlayLanding(float impulse);
    void PlayMerge(int mergedObjectCount, int combo);

    bool SoundOn() const;
    void SetSoundOn(bool on);
    void ToggleSound() { SetSoundOn(!SoundOn()); }

    // The merge's pitch as a playback rate.
    float MergePitch(int mergedObjectCount, int combo) const;
    // A landing's volume; 0 for one too soft to hear.
    float LandingVolume(float impulse) const;

    void OnCreate() override;
    void OnLateUpdate() override;
    void OnDestroy() override;

private:
    float _hardestLanding = 0;  // this frame's
    host::UiSystem::ObserverId _pressObserver = 0;
};

}  // namespace game
