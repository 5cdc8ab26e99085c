/*
 * Writes a run's header and frames as lines of JSON, reads them back with checks, and connects
 * both directions to the touch source interface. While recording, RecordingSource::Collect takes
 * the inner source's events and hands them to RecordingWriter::Frame with the time step set
 * beforehand. For a replay, Recording::Load builds the whole recording in memory and
 * ReplaySource::Collect gives out one frame's touches per call. The field names and the order
 * inside a touch must agree between Frame and Load.
 */
#include "host/replay/Recording.h"

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace host {

namespace {
int KindCode(TouchEvent::Kind kind) {
    return static_cast<int>(kind);
}
}  // namespace

RecordingWriter::RecordingWriter(const std::filesystem::path& file, const RecordingHeader& header)
    : _file(file), _out(file, std::ios::trunc) {
    if (!_out) {
        throw std::runtime_error("cannot write the recording " + file.string() + " (" +
                                 std::strerror(errno) + ")");
    }
    nlohmann::json h{{"heapfall_recording", 1},
                     {"seed", header.seed},
                     {"level", header.level},
                     {"screen", {header.screen.x, header.screen.y}},
                     {"data", header.data}};
    // A header that fails to reach the file ends construction; later failures stay in _error for
    // the caller to look at.
    if (!Write(h.dump())) {
        throw std::runtime_error(_error);
    }
}

void RecordingWriter::Frame(float frameTime, const std::vector<TouchEvent>& touches) {
    if (!_error.empty()) {
        return;
    }
    nlohmann::json t = nlohmann::json::array();
    for (const auto& e : touches) {
        // Kind, finger, x, y: Load reads them back by position.
        t.push_back({KindCode(e.kind), e.finger, e.position.x, e.position.y});
    }
    // Floats go out with enough digits to come back bit for bit.
    nlohmann::json f{{"dt", frameTime}, {"t", t}};
    Write(f.dump());
}

bool RecordingWriter::Write(const std::string& line) {
    // Every line reaches the file at once, so a run that crashes still replays up to its last
    // frame, and a full disk is found at the frame it struck.
    errno = 0;
    _out << line << '\n';
    _out.flush();
    if (!_out) {
        _error = "cannot write the recording " + _file.string() + " (" +
                 (errno != 0 ? std::strerror(errno) : "write failed") + ")";
        return false;
    }
    return true;
}

Recording Recording::Load(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) {
        throw std::runtime_error("cannot read the recording " + file.string());
    }
    Recording rec;
    std::string line;
    size_t lineNo = 0;
    // Throws std::runtime_error, which the catch for JSON exceptions below lets through, so a
    // precise reason is not replaced by the general one.
    auto fail = [&](const std::string& what) {
        throw std::runtime_error(file.string() + ": line " + std::to_string(lineNo) + ": " + what);
    };
    while (std::getline(in, line)) {
        ++lineNo;
        // Blank lines are skipped but counted, so the header has to stand on the very first line.
        if (line.empty()) {
            continue;
        }
        // The false makes bad JSON come back as a discarded value instead of an exception.
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
            fail("expected a JSON object");
        }
        try {
            if (lineNo == 1) {
                if (j.value("heapfall_recording", 0) != 1) {
                    fail("not a recording of this game");
                }
                rec.header.seed = j.at("seed").get<uint64_t>();
                rec.header.level = j.at("level").get<int32_t>();
                rec.header.screen = {j.at("screen").at(0).get<int>(),
                                     j.at("screen").at(1).get<int>()};
                if (!j.contains("data")) {
                    fail("expected the digest of the scene data it was made with (\"data\")");
                }
                rec.header.data = j.at("data").get<std::string>();
                if (rec.header.screen.x <= 0 || rec.header.screen.y <= 0) {
                    fail("expected a positive screen size");
                }
                continue;
            }
            RecordedFrame frame;
            frame.frameTime = j.at("dt").get<float>();
            // The negated test also turns away NaN; 0 and 10 themselves pass.
            if (!(frame.frameTime >= 0.0f) || frame.frameTime > 10.0f) {
                fail("expected a frame time between 0 and 10 s");
            }
            for (const auto& e : j.at("t")) {
                const int kind = e.at(0).get<int>();
                // Checked before the cast, so no number outside the range becomes a
                // TouchEvent::Kind.
                if (kind < 0 || kind > 3) {
                    fail("expected a touch kind 0..3");
                }
                frame.touches.push_back({static_cast<TouchEvent::Kind>(kind),
                                         e.at(1).get<int>(),
                                         {e.at(2).get<float>(), e.at(3).get<float>()}});
            }
            rec.frames.push_back(std::move(frame));
        } catch (const nlohmann::json::exception&) {
            fail("expected the fields of a recording line");
        }
    }
    if (lineNo == 0) {
        fail("empty file");
    }
    return rec;
}

void ReplaySource::Collect(std::vector<TouchEvent>& events) {
    if (Done()) {
        return;
    }
    // Moves on to the next frame, so NextFrameTime has to be read before this call, and only while
    // Done is false.
    const auto& t = _recording.frames[_next++].touches;
    events.insert(events.end(), t.begin(), t.end());
}

void RecordingSource::Collect(std::vector<TouchEvent>& events) {
    // The list may already hold events; with 2 in it and 3 added by the inner source, only those 3
    // are recorded.
    const size_t before = events.size();
    _inner.Collect(events);
    _writer.Frame(_frameTime, std::vector<TouchEvent>(events.begin() + static_cast<long>(before),
                                                      events.end()));
}

}  // namespace host
