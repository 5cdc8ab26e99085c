/*
 * Prints how long after the process was spawned each start-up mark is reached, taking the spawn
 * time from the environment.
 */
#include "host/platform/StartupTrace.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace host {

namespace {
// The spawn time, read once; negative when there is none to print against.
long long SpawnNanoseconds() {
    static const long long spawn = [] {
        const char* text = std::getenv("HEAPFALL_STARTUP_TRACE");
        if (text == nullptr || *text == '\0') {
            return -1LL;
        }
        char* end = nullptr;
        const long long value = std::strtoll(text, &end, 10);
        // The whole text must be a positive number: "12ms" stops strtoll at the m and turns the
        // marks off.
        return *end == '\0' && value > 0 ? value : -1LL;
    }();
    return spawn;
}
}  // namespace

void StartupMark(const char* what) {
    const long long spawn = SpawnNanoseconds();
    if (spawn < 0) {
        return;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long ns = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    // A mark 2,500,000 ns after the spawn prints 2.5.
    std::fprintf(stderr, "heapfall: start-up %s %.1f\n", what,
                 static_cast<double>(ns - spawn) / 1e6);
}

}  // namespace host
