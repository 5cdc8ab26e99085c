#pragma once

#include <limits>

namespace host {

// The share of the picture's resolution the world is drawn at (Renderer), which drops a step
// while frames run late and climbs back once they have been on time for a while; text and the
// user interface always draw at full resolution. It only listens: the caller reports how long
// each frame took, so it runs the same under a test's fixed frame times.
//
// A frame is late when its work takes longer than the budget. Every window below runs on the
// wall clock (the time from one frame to the next), not on summed work: a frame that works
// 6 ms of a 16.7 ms refresh moves the windows by 16.7 ms. The first half second after the
// budget is set does not count (the driver builds its programs and takes the pictures then).
// Two late frames within a second at one step drop a step; a lone one does not, nor does the
// late frame after a drop, which has not yet seen the new step's cost. After a stretch with none (2
// s at first) it tries the step above, if the stretch's second slowest frame, made longer by the
// steps' ratio of sides, would still have taken at most 90 % of the budget (else it waits another
// stretch; one stray slow frame does not hold it down): a late frame within the try's first second
// drops back at once, and dropping back before the try has held 5 s doubles the stretch (up to 30
// s); a try that holds 5 s sets it back to 2 s.
class RenderScale {
public:
    static constexpr float kSteps[] = {1.0f, 0.85f, 0.72f, 0.6f, 0.5f};
    static constexpr int kStepCount = sizeof(kSteps) / sizeof(kSteps[0]);

    // Seconds a frame may take; 0 (the default) keeps full resolution. Lets a held step go.
    void SetBudget(double seconds);

    // The frame drawn at Current() worked `seconds`, and `interval` seconds of the wall clock
    // passed since the frame before it was reported (its share of the windows). A negative or
    // not-a-number work is ignored; an interval shorter than the work counts as the work.
    void FrameTook(double seconds, double interval);
    // A frame whose work is all its wall time (back to back, unpaced).
    void FrameTook(double seconds) { FrameTook(seconds, seconds); }
    float Current() const { return kSteps[_step]; }
    int Step() const { return _step; }

    // Keeps step `step` (clamped to kSteps) whatever the frames take, for pictures and
    // benchmarks of one scale, until SetBudget.
    void Hold(int step);

private:
    static constexpr double kSettleSeconds = 0.5;
    static constexpr double kWindowSeconds = 1.0;
    static constexpr double kFirstRetrySeconds = 2.0;
    static constexpr double kLongestRetrySeconds = 30.0;
    static constexpr double kTrialSeconds = 1.0;
    static constexpr double kHeldSeconds = 5.0;
    static constexpr double kHeadroom = 0.9;  // of the budget, for a step up

    void Down();

    double _budget = 0;
    bool _held = false;
    int _step = 0;
    double _sinceBudget = 0;  // wall seconds, up to kSettleSeconds
    double _sinceLate = std::numeric_limits<double>::infinity();  // wall seconds
    bool _lateAtStep = false;  // a late frame seen at this step, _sinceLate ago
    // The two longest frames since the last late one or change of step.
    double _slowest = 0;
    double _secondSlowest = 0;
    bool _trying = false;  // stepped up less than kHeldSeconds ago
    double _sinceUp = 0;
    double _retry = kFirstRetrySeconds;
};

}  // namespace host
