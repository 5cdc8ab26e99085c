#pragma once

#include <cstdint>
#include <vector>

namespace host {
template <class T>
class RecordBuilder;
}

namespace game {

// A simple level's figures for its stars: at most `threeStars` throws to its target earn three,
// at most `twoStars` two, and any pass one. They come from the balancing runs (scripts/balance):
// the careful automatic player's median throws and the casual one's.
struct StarFigures {
    int32_t level = 0;
    int32_t threeStars = 0;
    int32_t twoStars = 0;

    static void Describe(host::RecordBuilder<StarFigures>& r);
};

// The level end's stars, and the best of each level kept in the player's settings (beside the
// hints, never in the progress store).
struct StarRule {
    static constexpr const char* kBestSetting = "bestStars";
    static constexpr int32_t kMost = 3;

    // 1 to 3 for a level passed with `throws` throws; 1 without figures.
    static int32_t Stars(int32_t throws, const StarFigures* figures);
    static const StarFigures* Find(const std::vector<StarFigures>& all, int32_t level);

    // 0 for a level never passed with stars.
    static int32_t Best(int32_t level);
    // Keeps `stars` as the level's best when it beats what is kept; returns the best.
    static int32_t KeepBest(int32_t level, int32_t stars);
};

}  // namespace game
