#pragma once

#include <string_view>

#include "host/scene/Component.h"
#include "host/scene/SceneObject.h"
#include "host/ui/UiRect.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// First-time hints over the playfield. The first time level 1 starts, "Tap to drop" with a
// hand under the piece on the belt, until the first throw; after the first landing "Three
// alike merge", until the first merge. The first time a piece that keeps its badge merges
// (on any level), a note beside it says what the badge means, for a few seconds. Each hint
// shows until the player has done what it asks, and never again once done: that is kept in
// the player's settings, apart from the progress. The hints take no touches, so the tap that
// ends the first one also throws.
class Onboarding : public host::Component {
public:
    static inline host::Ref<Onboarding> instance;
    static void Describe(host::TypeBuilder<Onboarding>& t);

    // The settings keys, true once the hint has been done (or, for the badge, shown).
    static constexpr std::string_view kTapDone = "hintTapDone";
    static constexpr std::string_view kMergeDone = "hintMergeDone";
    static constexpr std::string_view kBadgeDone = "hintBadgeDone";

    // Scene data. `hand` follows the piece on the belt; `badgeNote` is placed beside the
    // piece whose badge it explains, for `badgeSeconds` of game time.
    host::Ref<host::SceneObject> tapHint;
    host::Ref<host::UiRect> hand;
    host::Ref<host::SceneObject> mergeHint;
    host::Ref<host::SceneObject> badgeHint;
    host::Ref<host::UiRect> badgeNote;
    float badgeSeconds = 4.0f;

    // What the game tells it: a piece left the belt, a thrown piece touched something, and a
    // merge happened (`kept` is the piece left with a badge, or null when none stays).
    void NoteThrow();
    void NoteLanding();
    void NoteMerge(host::SceneObject* kept);

    bool TapShown() const { return Shown(tapHint); }
    bool MergeShown() const { return Shown(mergeHint); }
    bool BadgeShown() const { return Shown(badgeHint); }

    void OnCreate() override;
    void OnStart() override;
    void OnLateUpdate() override;
    void OnDestroy() override;

private:
    enum class Stage { None, Tap, AwaitLanding, Merge };

    void LevelStarted();
    void LevelEnded();
    static bool Shown(const host::Ref<host::SceneObject>& hint);
    void Show(const host::Ref<host::SceneObject>& hint, bool on);
    // Where a world point is, as a share of the screen (0..1 from the bottom left).
    glm::vec2 ScreenShare(const glm::vec3& world) const;
    void Pop(host::SceneObject* hint, double since) const;

    Stage _stage = Stage::None;
    double _tapSince = 0;
    double _mergeSince = 0;
    double _badgeSince = 0;
    host::Ref<host::SceneObject> _badgePiece;
};

}  // namespace game
