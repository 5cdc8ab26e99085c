#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

namespace game {

// Special pieces that went off: saws that started, gasoline cans that exploded, paint cans
// that splattered, rockets that fired.
struct SpecialCounts {
    int32_t saws = 0;
    int32_t gasoline = 0;
    int32_t paint = 0;
    int32_t rockets = 0;
};

// What happened in this run, for the program's report. Written by the game as it plays;
// nothing in the game reads it.
struct RunStats {
    // One level played, from its game start to its end (or to the end of the run).
    struct Level {
        int32_t level = 0;
        bool endless = false;
        bool completed = false;
        bool gameOver = false;
        int32_t score = 0;
        int32_t throws = 0;
        int32_t merges = 0;
        int32_t lost = 0;
        double startedAt = 0;  // game time
        double endedAt = -1;   // game time; -1 while it runs
        SpecialCounts specials{};
        std::map<int32_t, int32_t> mergesBySize{};  // pieces in a merge -> how many such merges
        bool Ended() const { return endedAt >= 0; }
    };

    // Totals over the whole run.
    static inline int32_t throws = 0;      // pieces released by the conveyor
    static inline int32_t merges = 0;      // merges reported to the game controller
    static inline int32_t lost = 0;        // pieces that left the playfield
    static inline bool completed = false;  // a level ended in success
    static inline bool gameOver = false;   // an endless game ran out of lives
    static inline bool endless = false;    // the last game started was endless
    // Every game started, in order.
    static inline std::vector<Level> levels;
    static inline SpecialCounts specials;
    // Largest distance between the shapes of two pieces a merge counted as touching (the
    // merging piece and each neighbour it counted, and each neighbour a chain reaction walked
    // to); 0 before the first merge.
    static inline double mergeGapMax = 0;
    static inline std::map<int32_t, int32_t> mergesBySize;

    static void Reset() {
        throws = merges = lost = 0;
        completed = gameOver = endless = false;
        specials = {};
        mergesBySize.clear();
        levels.clear();
        mergeGapMax = 0;
    }
    static void NoteMergeGap(double gap) { mergeGapMax = std::max(mergeGapMax, gap); }

    static void BeginLevel(int32_t level, bool isEndless, double now) {
        if (Level* left = Running()) {
            left->endedAt = now;  // left unfinished for another start
        }
        endless = isEndless;
        levels.push_back(Level{.level = level, .endless = isEndless, .startedAt = now});
    }
    static void EndLevel(bool isGameOver, double now) {
        (isGameOver ? gameOver : completed) = true;
        if (Level* l = Running()) {
            (isGameOver ? l->gameOver : l->completed) = true;
            l->endedAt = now;
        }
    }
    // The player left the level unfinished.
    static void LeaveLevel(double now) {
        if (Level* l = Running()) {
            l->endedAt = now;
        }
    }
    static void CountThrow() { Count(throws, &Level::throws); }
    // A merge of `pieces` pieces.
    static void CountMerge(int32_t pieces) {
        Count(merges, &Level::merges);
        Bump(mergesBySize[pieces]);
        if (Level* l = Running()) {
            Bump(l->mergesBySize[pieces]);
        }
    }
    static void CountLost() { Count(lost, &Level::lost); }
    // One more special piece of this kind went off.
    static void CountSpecial(int32_t SpecialCounts::*kind) {
        Bump(specials.*kind);
        if (Level* l = Running()) {
            Bump(l->specials.*kind);
        }
    }
    static void SetScore(int32_t score) {
        if (Level* l = Running()) {
            l->score = score;
        }
    }

private:
    // The level being played, or null between levels.
    static Level* Running() {
        return levels.empty() || levels.back().Ended() ? nullptr : &levels.back();
    }
    static void Count(int32_t& total, int32_t Level::*field) {
        Bump(total);
        if (Level* l = Running()) {
            Bump(l->*field);
        }
    }
    static void Bump(int32_t& n) {
        if (n < std::numeric_limits<int32_t>::max()) {
            ++n;
        }
    }
};

}  // namespace game
