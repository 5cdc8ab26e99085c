// Pictures paced on a display whose swap does not wait: the gaps between them stay at the pace
// whatever each frame's work, and a late frame is not held back further.
#include "host/platform/PresentPacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace host {
namespace {

constexpr double kRefresh = 1.0 / 60;
constexpr double kPace = kRefresh * 0.95;

// Frames drawn in `work[i]` seconds, each swap taking `swap` seconds: the times pictures are
// shown, the loop starting the next frame when the swap returns.
std::vector<double> Shown(PresentPacer& pacer, const std::vector<double>& work, double swap) {
    std::vector<double> shown;
    double now = 0;
    for (double w : work) {
        now += w;
        now += pacer.WaitBeforeSwap(now);
        const double began = now;
        now += swap;
        pacer.Swapped(began, now);
        shown.push_back(now);
    }
    return shown;
}

TEST(PresentPacerTest, GapsStayAtThePaceWhateverTheWork) {
    PresentPacer pacer(kRefresh);
    std::vector<double> work;
    for (int i = 0; i < 120; ++i) {
        work.push_back(i % 3 == 0 ? 0.012 : (i % 3 == 1 ? 0.003 : 0.008));
    }
    const std::vector<double> shown = Shown(pacer, work, 0.002);
    for (size_t i = 30; i < shown.size(); ++i) {  // once the swap's time is learnt
        EXPECT_NEAR(shown[i] - shown[i - 1], kPace, 1e-4) << "frame " << i;
    }
}

TEST(PresentPacerTest, LateFramesAndOddTimesAreNeverHeldBack) {
    PresentPacer pacer(kRefresh);
    EXPECT_EQ(pacer.WaitBeforeSwap(5.0), 0) << "nothing shown yet";
    const std::vector<double> shown = Shown(pacer, {0.004, 0.030, 0.004, 0.004}, 0.001);
    EXPECT_NEAR(shown[1] - shown[0], 0.031, 1e-9) << "late: swapped at once";
    EXPECT_NEAR(shown[2] - shown[1], kPace, 1e-3) << "and the next one paced from it";

    pacer.Swapped(10.0, 10.001);
    EXPECT_EQ(pacer.WaitBeforeSwap(9.0), kPace) << "a clock read out of order waits a pace";
    EXPECT_EQ(pacer.WaitBeforeSwap(std::nan("")), 0);
    pacer.Swapped(std::nan(""), 11.0);  // ignored
    pacer.Swapped(12.0, 11.0);          // ignored
    EXPECT_EQ(pacer.WaitBeforeSwap(10.001 + kPace), 0) << "the bad swaps changed nothing";

    PresentPacer unknown(0);
    Shown(unknown, {0.004, 0.004}, 0.001);
    EXPECT_EQ(unknown.WaitBeforeSwap(0.0051), 0) << "no refresh known: no pacing";
}

TEST(PresentPacerTest, ASlowSwapIsLearntAndAnotherRateStartsAgain) {
    PresentPacer pacer(kRefresh);
    const std::vector<double> shown = Shown(pacer, std::vector<double>(60, 0.002), 0.006);
    EXPECT_NEAR(shown.back() - shown[shown.size() - 2], kPace, 1e-4)
        << "the wait leaves room for the swap";

    pacer.SetRefresh(1.0 / 120);
    EXPECT_EQ(pacer.WaitBeforeSwap(shown.back()), 0) << "a new rate starts again";
    const std::vector<double> fast = Shown(pacer, std::vector<double>(60, 0.002), 0.001);
    EXPECT_NEAR(fast.back() - fast[fast.size() - 2], 0.95 / 120, 1e-4);
}

}  // namespace
}  // namespace host
