#pragma once

#include <glm/vec2.hpp>
#include <vector>

namespace host {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// A touch as the game sees it during one frame. Positions are screen pixels, origin at the
// bottom left, y up.
struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    glm::vec2 position{0.0f};
};

// A raw change of a finger (or the mouse, finger -1) between two frames.
struct TouchEvent {
    enum class Kind { Down, Move, Up, Cancel };
    Kind kind = Kind::Down;
    int finger = 0;
    glm::vec2 position{0.0f};
    friend bool operator==(const TouchEvent&, const TouchEvent&) = default;
};

// Where a frame's raw touch events come from: SDL, a script, a recording.
class TouchSource {
public:
    virtual ~TouchSource() = default;
    // Appends the events that happened since the previous call.
    virtual void Collect(std::vector<TouchEvent>& events) = 0;
};

// Touch state of the current frame. A touch is Began in the frame its finger went down and
// Ended in the frame it came up; one that goes down and up between two frames is still seen
// as Began for one frame and Ended in the next, so no tap is lost.
class Input {
public:
    void SetSource(TouchSource* source) { _source = source; }
    TouchSource* Source() const { return _source; }

    // Reads the source and advances every touch's phase.
    void BeginFrame();
    void Apply(const std::vector<TouchEvent>& events);

    // The touches the game sees: every touch but those the user interface has claimed.
    int TouchCount() const { return static_cast<int>(_visible.size()); }
    const Touch& GetTouch(int index) const {
        return _touches[_visible[static_cast<size_t>(index)]];
    }
    const std::vector<TouchEvent>& FrameEvents() const { return _events; }

    // Every touch, claimed or not (the user interface reads these).
    const std::vector<Touch>& AllTouches() const { return _touches; }
    // Hides a finger's touch from TouchCount/GetTouch from now until it ends, so a press the
    // user interface takes never reaches the game.
    void Claim(int fingerId);
    bool IsClaimed(int fingerId) const;

private:
    TouchSource* _source = nullptr;
    std::vector<Touch> _touches;
    std::vector<TouchEvent> _events;
    std::vector<TouchEvent> _deferred;  // ups of touches that began in the same frame
    std::vector<int> _claimed;          // fingers whose touch the user interface took
    std::vector<size_t> _visible;       // indices into _touches of the unclaimed ones

    void UpdateVisible();
};

// Touches written by a test or the automatic player; they reach the game at the next frame.
class ScriptedTouches : public TouchSource {
public:
    void Down(glm::vec2 position, int finger = 0);
    void Move(glm::vec2 position, int finger = 0);
    void Up(int finger = 0);
    // Down now, up one frame later: a tap.
    void Tap(glm::vec2 position, int finger = 0);

    void Collect(std::vector<TouchEvent>& events) override;

private:
    std::vector<TouchEvent> _next;
    std::vector<TouchEvent> _afterNext;
    std::vector<glm::vec2> _lastPosition = std::vector<glm::vec2>(16, glm::vec2(0.0f));
};

}  // namespace host
