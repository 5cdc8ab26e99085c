#pragma once

namespace host {

// Where the time before the first frame goes, for whoever tunes the start: with
// HEAPFALL_STARTUP_TRACE set to the CLOCK_MONOTONIC nanosecond at which the process was spawned
// (bench/startup-frames sets it), each mark prints one line on stderr, "heapfall: start-up
// WHAT MS" with the milliseconds since then. Unset, a mark costs one load and a branch.
void StartupMark(const char* what);

}  // namespace host
