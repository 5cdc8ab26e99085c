#pragma once

#include <cstdint>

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
    static inline int32_t throws = 0;      // pieces released by the conveyor
    static inline int32_t merges = 0;      // merges reported to the game controller
    static inline int32_t lost = 0;        // pieces that left the playfield
    static inline bool completed = false;  // a level ended in success
    static inline bool gameOver = false;   // an endless game ran out of lives
    static inline bool endless = false;    // the last game started was endless

    static inline SpecialCounts specials;

    static void Reset() {
        throws = merges = lost = 0;
        completed = gameOver = endless = false;
        specials = {};
    }
};

}  // namespace game
