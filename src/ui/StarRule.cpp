/*
 * Turns a level's throw count into one to three stars and keeps the best result per level in the
 * settings, under the level number as text.
 */
#include "ui/StarRule.h"

#include <algorithm>
#include <string>

#include "host/data/FieldTraits.h"
#include "host/store/Settings.h"

namespace game {

void StarFigures::Describe(host::RecordBuilder<StarFigures>& r) {
    r.Field("level", &StarFigures::level)
        .Field("threeStars", &StarFigures::threeStars)
        .Field("twoStars", &StarFigures::twoStars);
}

int32_t StarRule::Stars(int32_t throws, const StarFigures* figures) {
    if (!figures) {
        return 1;
    }
    // The stricter limit is tested first and both are inclusive: with limits 5 and 8, 5 throws
    // give three stars, 8 give two and 9 give one.
    if (throws <= figures->threeStars) {
        return 3;
    }
    return throws <= figures->twoStars ? 2 : 1;
}

const StarFigures* StarRule::Find(const std::vector<StarFigures>& all, int32_t level) {
    const auto it = std::find_if(all.begin(), all.end(),
                                 [level](const StarFigures& f) { return f.level == level; });
    // The result points into the caller's vector, so it must not outlive it or be kept across a
    // change to it.
    return it == all.end() ? nullptr : &*it;
}

int32_t StarRule::Best(int32_t level) {
    const int32_t kept = host::Settings::Current().GetInt(kBestSetting, std::to_string(level), 0);
    return std::clamp(kept, 0, kMost);  // a hand-edited value stays within the stars shown
}

int32_t StarRule::KeepBest(int32_t level, int32_t stars) {
    const int32_t best = Best(level);
    // Best is at least 0, so a result of 0 stars is not written.
    if (stars <= best) {
        return best;
    }
    host::Settings::Current().SetInt(kBestSetting, std::to_string(level), stars);
    return stars;
}

}  // namespace game
