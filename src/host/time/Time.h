#pragma once

#include <cstdint>

namespace host {

// Clock of one scene. Game time is the clamped real frame time times the time scale; all
// gameplay durations (delays, waits, glides) are game time.
struct Time {
    static constexpr float kMaxFrameTime = 0.1f;  // a pause never arrives as one huge step
    static constexpr float kFixedStep = 1.0f / 60.0f;
    static constexpr float kHeadlessFrameTime = 1.0f / 60.0f;

    float deltaTime = 0;          // game time of this frame
    float unscaledDeltaTime = 0;  // clamped real time of this frame
    float fixedDeltaTime = kFixedStep;
    float timeScale = 1;
    double time = 0;            // game time since the scene started
    double unscaledTime = 0;    // clamped real time since the scene started
    uint64_t frameCount = 0;    // frames completed
    uint64_t physicsSteps = 0;  // fixed steps taken
    // How far game time has run past the last physics step, in steps (0..1): drawing
    // places moving bodies that far between their last two step poses.
    float stepFraction = 0;
};

}  // namespace host
