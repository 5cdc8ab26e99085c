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

// A late frame is traced to its part: the parts' own quantiles, and what the late frames spent
// on each. Frames shown late count by their interval, whatever their work.
TEST(FrameLogTest, TellsWhereTheLateFramesWorkWent) {
    FrameLog log(0.018);
    for (int i = 0; i < 97; ++i) {
        log.Add(0.008, 1.0 / 60, 0, {0.001, 0.004, 0.003});
    }
    log.Add(0.025, 0.026, 0, {0.001, 0.020, 0.004});  // the drawing ran long, twice
    log.Add(0.025, 0.026, 0, {0.001, 0.020, 0.004});
    log.Add(0.010, 0.030, 0, {0.001, 0.004, 0.005});  // short work, shown late all the same
    const FrameLog::Summary s = log.Summarise();
    EXPECT_NEAR(s.medianMs.draw, 4.0, 1e-4);
    EXPECT_NEAR(s.p99Ms.draw, 20.0, 1e-4);
    EXPECT_NEAR(s.medianMs.present, 3.0, 1e-4);
    EXPECT_EQ(s.lateFrames, 3u);
    EXPECT_NEAR(s.lateMeanMs.draw, 44.0 / 3, 1e-4);
    EXPECT_NEAR(s.lateMeanMs.present, 13.0 / 3, 1e-4);
    EXPECT_NEAR(s.lateMeanMs.update, 1.0, 1e-4);
    const nlohmann::json j = log.ToJson();
    EXPECT_EQ(j["late_frames"], 3);
    EXPECT_NEAR(j["late_parts_mean_ms"]["draw"].get<double>(), 44.0 / 3, 1e-4);
    EXPECT_NEAR(j["parts_p99_ms"]["draw"].get<double>(), 20.0, 1e-4);

    FrameLog unbudgeted;  // no budget: nothing is late
    unbudgeted.Add(0.025, 0.026, 0, {0.001, 0.020, 0.004});
    EXPECT_EQ(unbudgeted.Summarise().lateFrames, 0u);
}

}  // namespace
}  // namespace app
