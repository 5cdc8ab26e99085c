/*
 * Rates the level just finished and plays its stars when the level-end screen is announced. Follow
 * writes the title, turns the run's throw count into stars, stores the best and starts Fill, a
 * routine that pops the stars in over several frames. The rating is settled before the animation
 * begins, so stopping Fill changes only what is drawn.
 */
#include "ui/LevelEndStars.h"

#include <algorithm>
#include <string>

#include "host/data/FieldTraits.h"
#include "host/scene/Scene.h"
#include "host/ui/UiRect.h"
#include "rules/EventController.h"
#include "rules/GameData.h"
#include "rules/RunStats.h"

namespace game {

namespace {

void SetScale(host::Image* image, float scale) {
    if (auto* rect = image ? image->Object().GetComponent<host::UiRect>() : nullptr) {
        rect->scale = scale;
    }
}

// The throws of the level just passed, as the run counted them.
int32_t ThrowsOfLevelPassed() {
    const auto& levels = RunStats::levels;
    // The last entry counts only if it belongs to the current level; otherwise the result is 0,
    // not another level's throws.
    if (levels.empty() || levels.back().level != GameData::CurrentLevel()) {
        return 0;
    }
    return levels.back().throws;
}

}  // namespace

void LevelEndStars::Describe(host::TypeBuilder<LevelEndStars>& t) {
    t.Field("stars", &LevelEndStars::stars)
        .Field("fullPicture", &LevelEndStars::fullPicture)
        .Field("emptyPicture", &LevelEndStars::emptyPicture)
        .Field("title", &LevelEndStars::title)
        .Field("figures", &LevelEndStars::figures);
}

void LevelEndStars::OnStart() {
    EventController::OnMenuShow().Subscribe(this, &LevelEndStars::Follow);
}

void LevelEndStars::OnDestroy() {
    EventController::OnMenuShow().Unsubscribe(this, &LevelEndStars::Follow);
}

void LevelEndStars::Follow(MenuTypes shown) {
    if (shown != MenuTypes::LevelEnd) {
        return;
    }
    const int32_t level = GameData::CurrentLevel();
    if (host::UiText* label = title.Get()) {
        label->SetText("Level " + std::to_string(level) + " complete!");
    }
    _earned = StarRule::Stars(ThrowsOfLevelPassed(), StarRule::Find(figures, level));
    StarRule::KeepBest(level, _earned);
    // A fill left from an earlier showing would keep writing to the same stars as the new one.
    if (_fill) {
        StopRoutine(_fill);
    }
    _fill = StartRoutine(Fill(_earned));
}

host::Routine LevelEndStars::Fill(int32_t earned) {
    for (const host::Ref<host::Image>& star : stars) {
        if (host::Image* image = star.Get()) {
            image->SetSprite(emptyPicture);
            SetScale(image, 1.0f);
        }
    }
    // Star i fills kFirstAfter + i * kBetween after the showing, whatever the frames.
    const double begin = Scene().Time().time;
    // Clamped before the cast, since a negative count would become a huge size_t.
    const auto count = static_cast<size_t>(std::clamp<int32_t>(earned, 0, StarRule::kMost));
    for (size_t i = 0; i < std::min(count, stars.size()); ++i) {
        // Star 0 is due at 0.45 s, star 1 at 0.85, star 2 at 1.25; measuring from begin keeps
        // small frame overruns from adding up.
        const double due = begin + kFirstAfter + static_cast<double>(i) * kBetween;
        if (const double wait = due - Scene().Time().time; wait > 0) {
            co_await host::WaitSeconds{static_cast<float>(wait)};
        }
        host::Image* image = stars[i].Get();
        if (!image) {
            continue;
        }
        image->SetSprite(fullPicture);
        // It lands from large, easing out, with a little overshoot below its size.
        for (float t = 0; t < kPopSeconds; t += Scene().Time().deltaTime) {
            const float p = t / kPopSeconds;
            const float settle = 1.0f - (1.0f - p) * (1.0f - p);
            // This gives 1.6 at p = 0, about 1.11 at 0.5, dips to about 0.99 near 0.9, and would
            // reach 0.92 + 0.08 = 1 at p = 1.
            SetScale(image, kPopScale + (0.92f - kPopScale) * settle + 0.08f * p * p);
            co_await host::NextFrame{};
            // The star may have gone during the wait, so it is looked up again; SetScale accepts
            // the null after the break.
            image = stars[i].Get();
            if (!image) {
                break;
            }
        }
        SetScale(image, 1.0f);
    }
}

}  // namespace game
