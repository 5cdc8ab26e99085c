#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "host/render/RenderScale.h"

namespace app {

// What a windowed run's frames cost, as a player sees them: each frame's work (from the start
// of its frame to the end of its swap), the wall time since the frame before it was shown, and
// the render scale's step it was drawn at. Summarised into the run's report.
class FrameLog {
public:
    // `budget`: seconds a frame may take and still be on time (the render scale's budget).
    explicit FrameLog(double budget = 0) : _budget(budget) {}

    void SetBudget(double seconds) { _budget = seconds; }
    // `interval` <= 0: the first frame after a start or a suspension, with no frame before it.
    void Add(double workSeconds, double intervalSeconds, int step);

    struct Summary {
        uint64_t frames = 0;
        double workMedianMs = 0;
        double workP99Ms = 0;
        double workMaxMs = 0;
        double intervalMedianMs = 0;
        double intervalP99Ms = 0;
        double onTimeShare = 0;  // frames whose interval was within the budget
        double fullResolutionShare = 0;
        std::array<double, host::RenderScale::kStepCount> secondsAtStep{};
    };
    Summary Summarise() const;
    // The report's "frames_shown" object; null when no frame was shown.
    nlohmann::json ToJson() const;

private:
    double _budget;
    std::vector<float> _work;
    std::vector<float> _interval;
    std::array<uint64_t, host::RenderScale::kStepCount> _framesAtStep{};
    std::array<double, host::RenderScale::kStepCount> _secondsAtStep{};
};

}  // namespace app
