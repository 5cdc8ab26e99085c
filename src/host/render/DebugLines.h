#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

namespace host {

// Debug lines in world space that any component may add during a frame. The renderer draws
// them over the scene and then clears them, so a line shows for the frame that added it.
// While disabled (the default, and always without a window) Add discards its line at once.
// The program runs one scene at a time, so the list is the running scene's.
class DebugLines {
public:
    struct Line {
        glm::vec3 from;
        glm::vec3 to;
        glm::vec4 color;
    };

    // A frame that adds more than this keeps the first ones: a runaway loop must not eat
    // memory when nothing draws.
    static constexpr size_t kMaxLines = 65536;

    static void Add(const glm::vec3& from, const glm::vec3& to,
                    const glm::vec4& color = {1.0f, 0.0f, 0.0f, 1.0f});
    static void SetEnabled(bool enabled);
    static bool Enabled();
    static const std::vector<Line>& Lines();
    static void Clear();
};

}  // namespace host
