// A windowed run's frame summary: quantiles of the work, the share of frames shown on time,
// and the wall time spent at each render-scale step.
#include "app/FrameLog.h"

#include <gtest/gtest.h>

#include <limits>

namespace app {
namespace {

TEST(FrameLogTest, SummarisesWorkOnTimeShareAndTimeAtEachStep) {
    FrameLog log(0.018);
    EXPECT_TRUE(log.ToJson().is_null()) << "no frame shown: nothing to report";
    log.Add(0.004, 0, 0);  // the first frame has no interval
    for (int i = 0; i < 97; ++i) {
        log.Add(0.005, 1.0 / 60, 0);
    }
    log.Add(0.030, 0.032, 1);  // late, drawn a step down
    log.Add(0.040, 0.041, 1);
    log.Add(-1, 0.02, 0);  // not a time: left out
    log.Add(std::numeric_limits<double>::quiet_NaN(), 0.02, 0);

    const FrameLog::Summary s = log.Summarise();
    EXPECT_EQ(s.frames, 100u);
    EXPECT_NEAR(s.workMedianMs, 5.0, 1e-4);
    EXPECT_NEAR(s.workP99Ms, 30.0, 1e-4);
    EXPECT_NEAR(s.workMaxMs, 40.0, 1e-4);
    EXPECT_NEAR(s.intervalMedianMs, 1000.0 / 60, 1e-3);
    EXPECT_NEAR(s.onTimeShare, 97.0 / 99, 1e-9);
    EXPECT_NEAR(s.fullResolutionShare, 0.98, 1e-9);
    EXPECT_NEAR(s.secondsAtStep[0], 97.0 / 60, 1e-6);
    EXPECT_NEAR(s.secondsAtStep[1], 0.073, 1e-6);

    const nlohmann::json j = log.ToJson();
    EXPECT_EQ(j["frames"], 100);
    EXPECT_EQ(j["render_scale"].size(), static_cast<size_t>(host::RenderScale::kStepCount));
    EXPECT_EQ(j["render_scale"][1]["frames"], 2);
}

}  // namespace
}  // namespace app
