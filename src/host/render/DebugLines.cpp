/*
 * Keeps the enabled flag and the line list in one function-local static, created on first use,
 * which the static methods reach through Get().
 */
#include "host/render/DebugLines.h"

namespace host {

namespace {
struct State {
    bool enabled = false;
    std::vector<DebugLines::Line> lines;
};
State& Get() {
    static State state;
    return state;
}
}  // namespace

void DebugLines::Add(const glm::vec3& from, const glm::vec3& to, const glm::vec4& color) {
    State& s = Get();
    if (s.enabled && s.lines.size() < kMaxLines) {
        s.lines.push_back({from, to, color});
    }
}

void DebugLines::SetEnabled(bool enabled) {
    Get().enabled = enabled;
    if (!enabled) {
        Get().lines.clear();
    }
}

bool DebugLines::Enabled() {
    return Get().enabled;
}

// The live list, not a copy: a later Add or Clear changes it under the caller.
const std::vector<DebugLines::Line>& DebugLines::Lines() {
    return Get().lines;
}

void DebugLines::Clear() {
    Get().lines.clear();
}

}  // namespace host
