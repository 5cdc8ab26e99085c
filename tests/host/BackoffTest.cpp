#include "host/analytics/Backoff.h"

#include <gtest/gtest.h>

namespace host {
namespace {

using namespace std::chrono_literals;

TEST(BackoffTest, DoublesUpToTheCapWithAtMostHalfTakenOffAndStartsOverOnReset) {
    Backoff backoff(100ms, 1000ms);
    const Backoff::Duration longest[] = {100ms, 200ms, 400ms, 800ms, 1000ms, 1000ms};
    for (const Backoff::Duration expected : longest) {
        Backoff low = backoff;
        EXPECT_EQ(low.Next(0.0), expected / 2) << "the most jitter takes off half";
        EXPECT_EQ(backoff.Next(1.0), expected);
    }
    // However long it fails, the wait stays at the cap (no overflow of the doubling).
    for (int i = 0; i < 10000; ++i) {
        backoff.Next(1.0);
    }
    EXPECT_EQ(backoff.Next(7.0), 1000ms) << "a unit out of range is clamped";
    backoff.Reset();
    EXPECT_EQ(backoff.Next(0.5), 75ms);
}

}  // namespace
}  // namespace host
