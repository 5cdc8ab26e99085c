#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "host/render/RenderScale.h"

namespace app {

// Seconds of a frame's work: the game's update (its scene, the automatic player), the
// renderer's drawing, and the present (finishing the picture and the swap, no wait).
struct FrameParts {
    double update = 0;
    double draw = 0;
    double present = 0;
};

// What a windowed run's frames cost, as a player sees them: each frame's work (from the start
// of its frame to the end of its swap), the wall time since the frame before it was shown, and
// the render scale's step it was drawn at, and where its work went. Summarised into the run's
// report, with what the late frames spent on each part, so a slow one is traced to its part.
class FrameLog {
public:
    // `budget`: seconds a frame may take and still be on time (the render scale's budget).
    explicit FrameLog(double budget = 0) : _budget(budget) {}

    void SetBudget(double seconds) { _budget = seconds; }
    using Parts = FrameParts;
    // `interval` <= 0: the first frame after a start or a suspension, with no frame before it.
    void Add(double workSeconds, double intervalSeconds, int step, Parts parts = {});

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
        Parts medianMs;  // of each part on its own
        Parts p99Ms;
        uint64_t lateFrames = 0;  // shown past the budget
        Parts lateMeanMs;         // what those frames spent on each part, on average
    };
    Summary Summarise() const;
    // The report's "frames_shown" object; null when no frame was shown.
    nlohmann::json ToJson() const;

private:
    double _budget;
    std::vector<float> _work;
    std::vector<float> _interval;
    std::vector<float> _update, _draw, _present;
    Parts _lateSum;
    uint64_t _late = 0;
    std::array<uint64_t, host::RenderScale::kStepCount> _framesAtStep{};
    std::array<double, host::RenderScale::kStepCount> _secondsAtStep{};
};

}  // namespace app
