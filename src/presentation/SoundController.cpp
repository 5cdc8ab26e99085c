/*
 * Turns game events into calls on the host's audio, working out volume and pitch where an event
 * has a strength. Play and PlayMerge pass straight through, while PlayLanding only records an
 * impulse that OnLateUpdate plays later. The audio's mute flag holds the current on/off state;
 * OnCreate loads it from the settings and SetSoundOn writes both.
 */
#include "presentation/SoundController.h"

#include <algorithm>
#include <cmath>

#include "host/audio/Audio.h"
#include "host/data/FieldTraits.h"
#include "host/store/Settings.h"

namespace game {

void SoundController::Describe(host::TypeBuilder<SoundController>& t) {
    t.Field("landingMinImpulse", &SoundController::landingMinImpulse)
        .Field("landingFullImpulse", &SoundController::landingFullImpulse)
        .Field("landingMinVolume", &SoundController::landingMinVolume)
        .Field("mergeSemitonesPerPiece", &SoundController::mergeSemitonesPerPiece)
        .Field("mergeSemitonesPerCombo", &SoundController::mergeSemitonesPerCombo)
        .Field("mergeMaxSemitones", &SoundController::mergeMaxSemitones);
}

// Built on the first call and kept, so the returned reference stays valid. A new sound constant
// must be added here by hand.
const std::vector<std::string_view>& SoundController::SoundNames() {
    static const std::vector<std::string_view> names{kThrow,    kLand,   kMerge, kLost,  kLevelEnd,
                                                     kGameOver, kSaw,    kBoom,  kSplat, kRocket,
                                                     kPrize,    kButton, kLocked};
    return names;
}

const std::vector<std::string_view>& SoundController::FirstSounds() {
    static const std::vector<std::string_view> names{kButton, kLocked, kThrow, kLand};
    return names;
}

void SoundController::OnCreate() {
    instance = this;
    host::Audio::Current().SetMuted(!host::Settings::Current().GetBool(kSoundOnSetting, true));
    // The id is kept because OnDestroy needs it to remove the observer. The lambda captures
    // nothing, so it doesn't depend on this object.
    _pressObserver =
        Scene().Ui().AddPressObserver([](const host::Button&, host::ButtonPress press) {
            host::Audio::Current().Play(press == host::ButtonPress::Pressed ? kButton : kLocked);
        });
}

void SoundController::OnDestroy() {
    Scene().Ui().RemovePressObserver(_pressObserver);
}

bool SoundController::SoundOn() const {
    return !host::Audio::Current().Muted();
}

void SoundController::SetSoundOn(bool on) {
    host::Audio::Current().SetMuted(!on);
    host::Settings::Current().SetBool(kSoundOnSetting, on);
}

void SoundController::Play(std::string_view sound) {
    host::Audio::Current().Play(sound);
}

float SoundController::LandingVolume(float impulse) const {
    // The negated comparison also turns a NaN impulse into silence.
    if (!(impulse >= landingMinImpulse)) {
        return 0.0f;
    }
    // Loudness is heard on a ratio scale: each doubling of the impulse adds the same step.
    const float span = std::log(landingFullImpulse / landingMinImpulse);
    // With limits 1 and 25, an impulse of 5 gives a share of 0.5 and, from a minimum of 0.15, a
    // volume of 0.575. Limits that leave no span give full volume at once.
    const float share =
        span > 0 ? std::min(std::log(impulse / landingMinImpulse) / span, 1.0f) : 1.0f;
    return landingMinVolume + (1.0f - landingMinVolume) * share;
}

void SoundController::PlayLanding(float impulse) {
    if (impulse > _hardestLanding) {
        _hardestLanding = impulse;
    }
}

void SoundController::OnLateUpdate() {
    const float volume = LandingVolume(_hardestLanding);
    // Cleared each frame, so one landing is not played again on the next.
    _hardestLanding = 0;
    if (volume > 0) {
        host::Audio::Current().Play(kLand, volume);
    }
}

float SoundController::MergePitch(int mergedObjectCount, int combo) const {
    // Each term is bounded before it is scaled, so a saturated combo stays a number.
    const float pieces = static_cast<float>(std::clamp(mergedObjectCount - 3, 0, 100));
    // Counts below three pieces or the first combo step add nothing. With the default steps, five
    // pieces at combo 2 give 4 + 3 = 7 semitones, a rate of about 1.5.
    const float steps = static_cast<float>(std::clamp(combo - 1, 0, 100));
    const float semitones = std::min(
        pieces * mergeSemitonesPerPiece + steps * mergeSemitonesPerCombo, mergeMaxSemitones);
    return std::exp2(std::max(semitones, 0.0f) / 12.0f);
}

void SoundController::PlayMerge(int mergedObjectCount, int combo) {
    host::Audio::Current().Play(kMerge, 1.0f, MergePitch(mergedObjectCount, combo));
}

}  // namespace game
