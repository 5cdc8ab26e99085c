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
    std::string data;  // DataDigest of the scene data it was made with
};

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
    // Empty while every write has reached the file; else one line naming it and why.
    const std::string& Error() const { return _error; }

private:
    bool Write(const std::string& line);

    std::filesystem::path _file;
    std::ofstream _out;
    std::string _error;
};

class Recording {
public:
    // Throws std::runtime_error with a one-line reason for a missing or malformed file.
    static Recording Load(const std::filesystem::path& file);

    RecordingHeader header;
    std::vector<RecordedFrame> frames;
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
