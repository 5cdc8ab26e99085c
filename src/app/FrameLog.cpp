/*
 * Collects the timings of a windowed run's frames and boils them down to medians, 99th percentiles
 * and shares for the report. Add files each frame's work and parts, and its interval when there is
 * one, so the interval list can be shorter than the others. Summarise computes from these lists
 * without changing them, and ToJson turns its result into the report's object. Times are kept in
 * seconds and become milliseconds only in the summary.
 */
#include "app/FrameLog.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {
// The q-quantile (nearest rank) of `values`, in milliseconds; 0 for none.
double QuantileMs(std::vector<float> values, double q) {
    // Taken by value, since nth_element reorders what it searches.
    if (values.empty()) {
        return 0;
    }
    // Ten values give rank 4 for q = 0.5 (the fifth smallest) and ceil(9.9) - 1 = 9, the largest,
    // for q = 0.99.
    const size_t rank = std::min(
        values.size() - 1,
        static_cast<size_t>(std::ceil(q * static_cast<double>(values.size()))) - (q > 0 ? 1 : 0));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(rank),
                     values.end());
    return values[rank] * 1e3;
}
}  // namespace

void FrameLog::Add(double workSeconds, double intervalSeconds, int step, Parts parts) {
    // Written as a negation so that NaN is turned away along with negative work.
    if (!(workSeconds >= 0)) {
        return;
    }
    // The step indexes the per-step arrays below, so it must stay in their range.
    step = std::clamp(step, 0, host::RenderScale::kStepCount - 1);
    _work.push_back(static_cast<float>(workSeconds));
    _update.push_back(static_cast<float>(parts.update));
    _draw.push_back(static_cast<float>(parts.draw));
    _present.push_back(static_cast<float>(parts.present));
    // Lateness is settled here with the budget of the moment, while the on-time share uses the
    // budget at summary time; a SetBudget in between affects only the latter.
    if (_budget > 0 && intervalSeconds > _budget && std::isfinite(intervalSeconds)) {
        ++_late;
        _lateSum.update += parts.update;
        _lateSum.draw += parts.draw;
        _lateSum.present += parts.present;
    }
    ++_framesAtStep[static_cast<size_t>(step)];
    if (intervalSeconds > 0 && std::isfinite(intervalSeconds)) {
        _interval.push_back(static_cast<float>(intervalSeconds));
        _secondsAtStep[static_cast<size_t>(step)] += intervalSeconds;
    }
}

FrameLog::Summary FrameLog::Summarise() const {
    Summary s;
    s.frames = _work.size();
    if (_work.empty()) {
        return s;
    }
    s.workMedianMs = QuantileMs(_work, 0.5);
    s.workP99Ms = QuantileMs(_work, 0.99);
    s.workMaxMs = *std::max_element(_work.begin(), _work.end()) * 1e3;
    s.intervalMedianMs = QuantileMs(_interval, 0.5);
    s.intervalP99Ms = QuantileMs(_interval, 0.99);
    if (!_interval.empty()) {
        // Without a budget every interval counts as on time.
        const auto onTime = std::count_if(_interval.begin(), _interval.end(),
                                          [&](float i) { return _budget <= 0 || i <= _budget; });
        s.onTimeShare = static_cast<double>(onTime) / static_cast<double>(_interval.size());
    }
    s.fullResolutionShare =
        static_cast<double>(_framesAtStep[0]) / static_cast<double>(_work.size());
    s.secondsAtStep = _secondsAtStep;
    s.medianMs = {QuantileMs(_update, 0.5), QuantileMs(_draw, 0.5), QuantileMs(_present, 0.5)};
    s.p99Ms = {QuantileMs(_update, 0.99), QuantileMs(_draw, 0.99), QuantileMs(_present, 0.99)};
    s.lateFrames = _late;
    if (_late > 0) {
        // Turns summed seconds into mean milliseconds: 4 late frames with 0.08 s of drawing give
        // 0.08 * 250 = 20 ms.
        const double perFrameMs = 1e3 / static_cast<double>(_late);
        s.lateMeanMs = {_lateSum.update * perFrameMs, _lateSum.draw * perFrameMs,
                        _lateSum.present * perFrameMs};
    }
    return s;
}

nlohmann::json FrameLog::ToJson() const {
    const Summary s = Summarise();
    // RunReport::ToJson leaves the entry out when it is null.
    if (s.frames == 0) {
        return nullptr;
    }
    nlohmann::json steps = nlohmann::json::array();
    for (int i = 0; i < host::RenderScale::kStepCount; ++i) {
        steps.push_back({{"scale", host::RenderScale::kSteps[i]},
                         {"frames", _framesAtStep[static_cast<size_t>(i)]},
                         {"seconds", s.secondsAtStep[static_cast<size_t>(i)]}});
    }
    auto parts = [](const Parts& p) {
        return nlohmann::json{{"update", p.update}, {"draw", p.draw}, {"present", p.present}};
    };
    return {{"frames", s.frames},
            {"budget_ms", _budget * 1e3},
            {"work_median_ms", s.workMedianMs},
            {"work_p99_ms", s.workP99Ms},
            {"work_max_ms", s.workMaxMs},
            {"interval_median_ms", s.intervalMedianMs},
            {"interval_p99_ms", s.intervalP99Ms},
            {"on_time_share", s.onTimeShare},
            {"full_resolution_share", s.fullResolutionShare},
            {"parts_median_ms", parts(s.medianMs)},
            {"parts_p99_ms", parts(s.p99Ms)},
            {"late_frames", s.lateFrames},
            {"late_parts_mean_ms", parts(s.lateMeanMs)},
            {"render_scale", std::move(steps)}};
}

}  // namespace app
