/*
 * Runs the first-time hints as a small state machine. LevelStarted enters Tap or AwaitLanding,
 * NoteThrow leaves Tap, NoteLanding turns AwaitLanding into Merge, and NoteMerge ends the
 * sequence. The badge note runs beside these stages with its own piece and start time. Events and
 * Note calls change the stage and what is visible, while OnLateUpdate animates whatever is shown
 * and ends the badge note when its time is up.
 */
#include "presentation/Onboarding.h"

#include <algorithm>
#include <cmath>
#include <glm/vec3.hpp>

#include "host/data/FieldTraits.h"
#include "host/data/Range.h"
#include "host/render/Camera.h"
#include "host/scene/Scene.h"
#include "host/store/Settings.h"
#include "pieces/TransporterController.h"
#include "rules/EventController.h"
#include "rules/GameData.h"

namespace game {

namespace {
// The level whose first start teaches the throw and the merge.
constexpr int32_t kFirstLevel = 1;
// A hint grows in over this long, with a slight overshoot.
constexpr double kPopSeconds = 0.3;
// The hand taps toward the belt this often and this far (reference units).
constexpr double kTapPeriod = 1.1;
constexpr float kTapLift = 36.0f;
// The hand and the badge note stay this far (share of the screen) inside its sides.
constexpr float kSideInset = 0.14f;
constexpr float kNoteInset = 0.33f;
// The badge note sits this far (share of the screen's height) above the piece.
constexpr float kNoteAbove = 0.05f;
constexpr float kNoteLowest = 0.12f;
constexpr float kNoteHighest = 0.68f;

// Eases from 0 at t = 0 to 1 at t = 1, going past 1 on the way: at t = 0.5, u is -0.5 and the
// result is 1 - 0.338 + 0.425, about 1.088.
float OutBack(float t) {
    constexpr float c = 1.70158f;
    const float u = t - 1.0f;
    return 1.0f + (c + 1.0f) * u * u * u + c * u * u;
}
}  // namespace

void Onboarding::Describe(host::TypeBuilder<Onboarding>& t) {
    t.Field("tapHint", &Onboarding::tapHint)
        .Field("hand", &Onboarding::hand)
        .Field("mergeHint", &Onboarding::mergeHint)
        .Field("badgeHint", &Onboarding::badgeHint)
        .Field("badgeNote", &Onboarding::badgeNote)
        .Field("badgeSeconds", &Onboarding::badgeSeconds, host::Range::From(0, 60));
}

void Onboarding::OnCreate() {
    instance = this;
}

void Onboarding::OnStart() {
    Show(tapHint, false);
    Show(mergeHint, false);
    Show(badgeHint, false);
    EventController::LevelStart().Subscribe(this, &Onboarding::LevelStarted);
    EventController::LevelEnd().Subscribe(this, &Onboarding::LevelEnded);
}

// Unsubscribe finds a handler by its receiver and function, so these pairs must match the ones in
// OnStart.
void Onboarding::OnDestroy() {
    EventController::LevelStart().Unsubscribe(this, &Onboarding::LevelStarted);
    EventController::LevelEnd().Unsubscribe(this, &Onboarding::LevelEnded);
}

bool Onboarding::Shown(const host::Ref<host::SceneObject>& hint) {
    return hint && hint->ActiveSelf();
}

void Onboarding::Show(const host::Ref<host::SceneObject>& hint, bool on) {
    if (hint) {
        hint->SetActive(on);
    }
    // The hand is switched together with the tap hint, so it need not sit under the hint's object.
    if (hint == tapHint && hand) {
        hand->Object().SetActive(on);
    }
}

void Onboarding::LevelStarted() {
    const host::Settings& settings = host::Settings::Current();
    Show(tapHint, false);
    Show(mergeHint, false);
    _stage = Stage::None;
    if (GameData::CurrentLevel() != kFirstLevel) {
        return;
    }
    // With the throw done but no merge yet, the sequence resumes at AwaitLanding; with both done
    // the stage stays None.
    if (!settings.GetBool(kTapDone, false)) {
        _stage = Stage::Tap;
        _tapSince = Scene().Time().time;
        Show(tapHint, true);
    } else if (!settings.GetBool(kMergeDone, false)) {
        _stage = Stage::AwaitLanding;
    }
}

// A hint cut short here is not marked done, so the tap or merge hint gets another chance when
// level 1 next starts.
void Onboarding::LevelEnded() {
    _stage = Stage::None;
    Show(tapHint, false);
    Show(mergeHint, false);
    Show(badgeHint, false);
    _badgePiece = nullptr;
}

void Onboarding::NoteThrow() {
    if (_stage != Stage::Tap) {
        return;
    }
    host::Settings::Current().SetBool(kTapDone, true);
    Show(tapHint, false);
    _stage =
        host::Settings::Current().GetBool(kMergeDone, false) ? Stage::None : Stage::AwaitLanding;
}

// Only the first landing after the throw passes; moving on to Merge makes later ones return early,
// so they can't restart the pop.
void Onboarding::NoteLanding() {
    if (_stage != Stage::AwaitLanding) {
        return;
    }
    _stage = Stage::Merge;
    _mergeSince = Scene().Time().time;
    Show(mergeHint, true);
}

void Onboarding::NoteMerge(host::SceneObject* kept) {
    // A merge before any noted landing counts too, and the merge hint is then never shown.
    if (_stage == Stage::AwaitLanding || _stage == Stage::Merge) {
        host::Settings::Current().SetBool(kMergeDone, true);
        Show(mergeHint, false);
        _stage = Stage::None;
    }
    // Independent of the stage. A null `kept` leaves the setting untouched, so the note waits for
    // a later merge.
    if (kept && !host::Settings::Current().GetBool(kBadgeDone, false)) {
        // Shown is enough: the note asks nothing of the player.
        host::Settings::Current().SetBool(kBadgeDone, true);
        _badgePiece = kept;
        _badgeSince = Scene().Time().time;
        Show(badgeHint, true);
    }
}

glm::vec2 Onboarding::ScreenShare(const glm::vec3& world) const {
    const host::Camera* camera = Scene().MainCamera();
    const glm::ivec2 screen = Scene().ScreenSize();
    if (!camera || screen.x <= 0 || screen.y <= 0) {
        // The screen's centre stands in when there is no camera or size, which also avoids
        // dividing by zero.
        return {0.5f, 0.5f};
    }
    const glm::vec3 p = camera->WorldToScreenPoint(world);
    return {p.x / static_cast<float>(screen.x), p.y / static_cast<float>(screen.y)};
}

// The scale is worked out afresh from `since` on each call, so calling it every frame is fine: t
// stays at 1 after kPopSeconds and the scale rests at 1. Halfway through, OutBack gives about
// 1.088 and the scale is 1.035.
void Onboarding::Pop(host::SceneObject* hint, double since) const {
    host::UiRect* rect = hint ? hint->GetComponent<host::UiRect>() : nullptr;
    if (!rect) {
        return;
    }
    const auto t =
        static_cast<float>(std::clamp((Scene().Time().time - since) / kPopSeconds, 0.0, 1.0));
    rect->scale = 0.6f + 0.4f * OutBack(t);
}

void Onboarding::OnLateUpdate() {
    const double now = Scene().Time().time;
    if (TapShown()) {
        Pop(tapHint.Get(), _tapSince);
        const TransporterController* belt = TransporterController::instance.Get();
        const host::SceneObject* piece = belt ? belt->CurrentObject() : nullptr;
        // With no piece on the belt the hand stays where it last was.
        if (host::UiRect* rect = hand.Get(); rect && piece) {
            const float x =
                std::clamp(ScreenShare(piece->Position()).x, kSideInset, 1 - kSideInset);
            // Both anchors get the same x, so the hand moves without being stretched.
            rect->anchorMin.x = rect->anchorMax.x = x;
            // Up toward the belt and back, quickly up and slowly down like a finger's tap.
            const double phase = std::fmod(now - _tapSince, kTapPeriod) / kTapPeriod;
            // Rises during the first quarter of the period and falls over the rest. At phase 0.625
            // the lift is 0.5, squared 0.25, so the hand stands 9 units up.
            const double lift = phase < 0.25 ? phase / 0.25 : 1.0 - (phase - 0.25) / 0.75;
            rect->position.y = kTapLift * static_cast<float>(lift * lift);
        }
    }
    if (MergeShown()) {
        Pop(mergeHint.Get(), _mergeSince);
    }
    if (BadgeShown()) {
        const host::SceneObject* piece = _badgePiece.Get();
        if (!piece || now - _badgeSince >= badgeSeconds) {
            Show(badgeHint, false);
            _badgePiece = nullptr;
            // Leaving early skips only the rest of the badge block; a step added below it would be
            // missed on this frame.
            return;
        }
        Pop(badgeHint.Get(), _badgeSince);
        if (host::UiRect* rect = badgeNote.Get()) {
            const glm::vec2 at = ScreenShare(piece->Position());
            // A piece at (0.1, 0.7) would put the note at (0.1, 0.75), which is clamped to (0.33,
            // 0.68).
            rect->anchorMin =
                rect->anchorMax = {std::clamp(at.x, kNoteInset, 1 - kNoteInset),
                                   std::clamp(at.y + kNoteAbove, kNoteLowest, kNoteHighest)};
        }
    }
}

}  // namespace game
