#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <glm/vec2.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/input/Input.h"

namespace host {

// What makes a run repeatable on the same build: the seed, the level, the screen size, and
// each frame's real time step with the touch events that reached it. One JSON object per
// line: a header, then one line per frame, so a run cut short still replays up to its end.
struct RecordingHeader {
    uint64_t seed = 1;
    int32_t level = 0;  // 0: the normal opening
    glm::ivec2 screen{1080, 2340};
    std::string data;   // DataDigest of the scene data it was made with
    std::string build;  // BuildKind() of the program that made it; "" (older ones): native
};

// How a run ended, written as a recording's last line when the run ends of itself, so a
// replay that ends otherwise can tell it played another game.
struct RecordingOutcome {
    int64_t score = 0;
    int64_t throws = 0;
    int64_t merges = 0;
    int64_t lost = 0;
    friend bool operator==(const RecordingOutcome&, const RecordingOutcome&) = default;
};

// The kind of build a recording was made on: floating-point results, and with them the
// physics, differ between kinds, so a replay is only faithful on its own kind. "wasm32" for
// the browser's build, "native-" and the processor's architecture ("native-x86_64") otherwise.
std::string BuildKind();

// Whether a recording made on `recorded` plays the same game on this build; an empty kind
// (recordings from before builds were named, all native) counts as this machine's native one.
bool SameBuildKind(const std::string& recorded);

// A screen larger than this either way is not a real one.
constexpr int kMaxRecordedScreen = 16384;
// A recording larger than this is refused rather than read into memory: it would hold more than a
// day of play at a frame a line.
constexpr std::uintmax_t kMaxRecordingBytes = 256 * 1024 * 1024;
// More fingers down at once than hands have: not a recording of a person (nor of the bot).
constexpr int kMaxRecordedTouches = 10;

struct RecordedFrame {
    float frameTime = 0;
    std::vector<TouchEvent> touches;
};

class RecordingWriter {
public:
    // Throws std::runtime_error with a one-line reason when the file or its header cannot be
    // written.
    RecordingWriter(const std::filesystem::path& file, const RecordingHeader& header);
    // Writes and flushes one frame. A failed write is kept in Error() rather than thrown, as
    // this runs inside the frame; nothing more is written after one.
    void Frame(float frameTime, const std::vector<TouchEvent>& touches);
    // Writes the run's outcome as the last line; after it nothing more is written.
    void End(const RecordingOutcome& outcome);
    // Empty while every write has reached the file; else one line naming it and why.
    const std::string& Error() const { return _error; }

private:
    bool Write(const std::string& line);

    std::filesystem::path _file;
    std::ofstream _out;
    std::string _error;
    bool _ended = false;
};

class Recording {
public:
    // Throws std::runtime_error with a one-line reason for a missing, malformed or too large
    // file, or one that is not a regular file (a FIFO would never end); every number is
    // checked against its range before it is converted.
    static Recording Load(const std::filesystem::path& file);

    RecordingHeader header;
    std::vector<RecordedFrame> frames;
    // How the recorded run ended; none when it was cut short (a kill, a failed write).
    std::optional<RecordingOutcome> outcome;
};

// Feeds a recording's touches back, frame by frame.
class ReplaySource : public TouchSource {
public:
    explicit ReplaySource(const Recording& recording) : _recording(recording) {}
    bool Done() const { return _next >= _recording.frames.size(); }
    // The real time step of the frame about to run.
    float NextFrameTime() const { return _recording.frames[_next].frameTime; }
    void Collect(std::vector<TouchEvent>& events) override;

private:
    const Recording& _recording;
    size_t _next = 0;
};

// Passes another source's events on and writes every frame to a recording.
class RecordingSource : public TouchSource {
public:
    RecordingSource(TouchSource& inner, RecordingWriter& writer) : _inner(inner), _writer(writer) {}
    void SetFrameTime(float frameTime) { _frameTime = frameTime; }
    void Collect(std::vector<TouchEvent>& events) override;

private:
    TouchSource& _inner;
    RecordingWriter& _writer;
    float _frameTime = 0;
};

}  // namespace host
