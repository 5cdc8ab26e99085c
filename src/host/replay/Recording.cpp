/*
 * Writes a run as lines of JSON, reads such a file back with every field checked, and ties both
 * ends to the touch input. The writer's constructor puts out the header, Frame adds a line per
 * frame and End the outcome, all through Write, which keeps the first failure in _error. Load
 * accepts the same layout and stops at the first bad line. ReplaySource then steps through the
 * loaded frames, while RecordingSource hands the writer whatever its inner source added.
 */
#include "host/replay/Recording.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>

#include "host/data/RegularFile.h"

namespace host {

namespace {
// The enum's numeric values are the file format: reordering TouchEvent::Kind would change the
// meaning of existing recordings, and Load accepts 0 to 3.
int KindCode(TouchEvent::Kind kind) {
    return static_cast<int>(kind);
}

// A JSON integer within [min, max]; none for a fraction, a number out of range or no number.
// Checked before any conversion: a double too large for the integer type is undefined.
std::optional<int64_t> IntegerIn(const nlohmann::json& j, int64_t min, int64_t max) {
    // Must precede the signed test, which is true for unsigned values too and would wrap those
    // above the int64_t maximum. `max` must not be negative here. The `min > 0` guard matters
    // because a negative minimum cast to uint64_t becomes huge and would refuse every value.
    if (j.is_number_unsigned()) {
        const uint64_t v = j.get<uint64_t>();
        if (v > static_cast<uint64_t>(max) || (min > 0 && v < static_cast<uint64_t>(min))) {
            return std::nullopt;
        }
        return static_cast<int64_t>(v);
    }
    if (j.is_number_integer()) {
        const int64_t v = j.get<int64_t>();
        return v >= min && v <= max ? std::optional<int64_t>(v) : std::nullopt;
    }
    return std::nullopt;
}

// A JSON number within [min, max] as a float.
std::optional<float> FloatIn(const nlohmann::json& j, double min, double max) {
    if (!j.is_number()) {
        return std::nullopt;
    }
    const double v = j.get<double>();
    // Both comparisons are false for a NaN, so it is refused as well.
    return v >= min && v <= max ? std::optional<float>(static_cast<float>(v)) : std::nullopt;
}

std::string Between(int64_t min, int64_t max) {
    return "from " + std::to_string(min) + " to " + std::to_string(max);
}

constexpr double kMaxTouchCoordinate = 1e6;  // pixels; screens end far inside it
}  // namespace

// These names are stored in headers and compared whole, so renaming one makes its existing
// recordings count as another kind.
std::string BuildKind() {
#if defined(__EMSCRIPTEN__)
    return "wasm32";
#elif defined(__x86_64__)
    return "native-x86_64";
#elif defined(__aarch64__)
    return "native-aarch64";
#elif defined(__i386__)
    return "native-x86";
#else
    return "native-other";
#endif
}

bool SameBuildKind(const std::string& recorded) {
    const std::string here = BuildKind();
    // An empty kind gives true on native-aarch64 as on native-x86_64, and false on wasm32.
    return recorded.empty() ? here.starts_with("native-") : recorded == here;
}

RecordingWriter::RecordingWriter(const std::filesystem::path& file, const RecordingHeader& header)
    : _file(file), _out(file, std::ios::trunc) {
    if (!_out) {
        throw std::runtime_error("cannot write the recording " + file.string() + " (" +
                                 std::strerror(errno) + ")");
    }
    // The JSON library turns a list of pairs that each start with a string into an object, and the
    // two screen numbers into an array.
    nlohmann::json h{
        {"heapfall_recording", 1}, {"seed", header.seed},
        {"level", header.level},   {"screen", {header.screen.x, header.screen.y}},
        {"data", header.data},     {"build", header.build.empty() ? BuildKind() : header.build}};
    if (!Write(h.dump())) {
        throw std::runtime_error(_error);
    }
}

void RecordingWriter::Frame(float frameTime, const std::vector<TouchEvent>& touches) {
    if (!_error.empty() || _ended) {
        return;
    }
    // An explicit array, so a frame without touches is written as "t":[]. A touch becomes [kind,
    // finger, x, y], for example [0,7,540.0,1200.0].
    nlohmann::json t = nlohmann::json::array();
    for (const auto& e : touches) {
        t.push_back({KindCode(e.kind), e.finger, e.position.x, e.position.y});
    }
    // Floats go out with enough digits to come back bit for bit.
    nlohmann::json f{{"dt", frameTime}, {"t", t}};
    Write(f.dump());
}

void RecordingWriter::End(const RecordingOutcome& outcome) {
    if (!_error.empty() || _ended) {
        return;
    }
    Write(nlohmann::json{{"end",
                          {{"score", outcome.score},
                           {"throws", outcome.throws},
                           {"merges", outcome.merges},
                           {"lost", outcome.lost}}}}
              .dump());
    // Set even when the write failed; _error tells the two cases apart.
    _ended = true;
}

bool RecordingWriter::Write(const std::string& line) {
    // Every line reaches the file at once, so a run that crashes still replays up to its last
    // frame, and a full disk is found at the frame it struck.
    errno = 0;
    _out << line << '\n';
    _out.flush();
    // The flush above makes a buffered failure show here. errno was cleared beforehand, so a
    // leftover value cannot name the wrong cause, and 0 falls back to the plain text.
    if (!_out) {
        _error = "cannot write the recording " + _file.string() + " (" +
                 (errno != 0 ? std::strerror(errno) : "write failed") + ")";
        return false;
    }
    return true;
}

Recording Recording::Load(const std::filesystem::path& file) {
    const FileRead read = ReadRegularFile(file, kMaxRecordingBytes);
    if (!read.Ok()) {
        throw std::runtime_error("cannot read the recording " + ShownPath(file) + " (" +
                                 read.Why(kMaxRecordingBytes) + ")");
    }
    Recording rec;
    // A view into read.contents, which has to outlive the loop.
    std::string_view rest = read.contents;
    size_t lineNo = 0;
    // Always throws; the two helpers below rely on that when they dereference their optional after
    // it. lineNo is captured by reference, so the message names the current line.
    auto fail = [&](const std::string& what) {
        throw std::runtime_error(file.string() + ": line " + std::to_string(lineNo) + ": " + what);
    };
    auto integer = [&](const nlohmann::json& j, const char* what, int64_t min, int64_t max) {
        const std::optional<int64_t> v = IntegerIn(j, min, max);
        if (!v) {
            fail(std::string("expected ") + what + " " + Between(min, max));
        }
        return *v;
    };
    auto number = [&](const nlohmann::json& j, const char* what, double min, double max) {
        const std::optional<float> v = FloatIn(j, min, max);
        if (!v) {
            fail(std::string("expected ") + what);
        }
        return *v;
    };
    std::vector<int> down;  // fingers down after the frames so far
    while (!rest.empty()) {
        // A last line without '\n' makes find return npos, clamped to the remaining size. With
        // "ab\ncd", end is 2 and three characters go; then end is 2 again, and the clamp below
        // removes two, not three.
        const size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        ++lineNo;
        // Skipped only after counting, so line numbers in messages match the file.
        if (line.empty()) {
            continue;
        }
        if (rec.outcome) {
            fail("expected nothing after the run's end");
        }
        // The false turns off parse exceptions: bad text comes back as a discarded value.
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
            fail("expected a JSON object");
        }
        // The catch below takes the library's errors for missing keys and wrong types. What fail
        // throws is a std::runtime_error, which passes through with its own message.
        try {
            if (lineNo == 1) {
                if (j.value("heapfall_recording", 0) != 1) {
                    fail("not a recording of this game");
                }
                const nlohmann::json& seed = j.at("seed");
                // Checked apart from IntegerIn because a seed may use all 64 bits, beyond int64_t.
                if (!seed.is_number_unsigned()) {
                    fail("expected a seed from 0 to " +
                         std::to_string(std::numeric_limits<uint64_t>::max()));
                }
                rec.header.seed = seed.get<uint64_t>();
                rec.header.level = static_cast<int32_t>(
                    integer(j.at("level"), "a level", 0, std::numeric_limits<int32_t>::max()));
                const nlohmann::json& screen = j.at("screen");
                if (!screen.is_array() || screen.size() != 2) {
                    fail("expected a screen size [width, height]");
                }
                rec.header.screen = {
                    static_cast<int>(integer(screen[0], "a screen width", 1, kMaxRecordedScreen)),
                    static_cast<int>(integer(screen[1], "a screen height", 1, kMaxRecordedScreen))};
                if (!j.contains("data")) {
                    fail("expected the digest of the scene data it was made with (\"data\")");
                }
                rec.header.data = j.at("data").get<std::string>();
                // A missing build stays empty, which SameBuildKind understands.
                rec.header.build = j.value("build", std::string());
                continue;
            }
            if (j.contains("end")) {
                const nlohmann::json& end = j.at("end");
                constexpr int64_t kMost = std::numeric_limits<int32_t>::max();
                rec.outcome =
                    RecordingOutcome{integer(end.at("score"), "a score", 0, kMost),
                                     integer(end.at("throws"), "a count of throws", 0, kMost),
                                     integer(end.at("merges"), "a count of merges", 0, kMost),
                                     integer(end.at("lost"), "a count of lost pieces", 0, kMost)};
                continue;
            }
            RecordedFrame frame;
            frame.frameTime = number(j.at("dt"), "a frame time between 0 and 10 s", 0.0, 10.0);
            for (const auto& e : j.at("t")) {
                const auto kind =
                    static_cast<TouchEvent::Kind>(integer(e.at(0), "a touch kind", 0, 3));
                const int finger = static_cast<int>(integer(e.at(1), "a finger",
                                                            std::numeric_limits<int32_t>::min(),
                                                            std::numeric_limits<int32_t>::max()));
                const char* position = "a touch position within a million pixels of the screen";
                const glm::vec2 at{
                    number(e.at(2), position, -kMaxTouchCoordinate, kMaxTouchCoordinate),
                    number(e.at(3), position, -kMaxTouchCoordinate, kMaxTouchCoordinate)};
                // Only the count of held fingers is tracked: a repeated Down adds nothing and an
                // Up for a finger not held removes nothing, yet both events are kept in the frame.
                // With ten held, a Down of an eleventh finger fails.
                const auto held = std::find(down.begin(), down.end(), finger);
                if (kind == TouchEvent::Kind::Down && held == down.end()) {
                    if (down.size() >= static_cast<size_t>(kMaxRecordedTouches)) {
                        fail("expected at most " + std::to_string(kMaxRecordedTouches) +
                             " fingers on the screen at once");
                    }
                    down.push_back(finger);
                } else if ((kind == TouchEvent::Kind::Up || kind == TouchEvent::Kind::Cancel) &&
                           held != down.end()) {
                    down.erase(held);
                }
                frame.touches.push_back({kind, finger, at});
            }
            rec.frames.push_back(std::move(frame));
        } catch (const nlohmann::json::exception&) {
            fail("expected the fields of a recording line");
        }
    }
    // Still 0 only if the file had no bytes at all.
    if (lineNo == 0) {
        fail("empty file");
    }
    return rec;
}

// Moves on one frame per call, so NextFrameTime must be read before it, and only while Done is
// false. Past the end it adds nothing.
void ReplaySource::Collect(std::vector<TouchEvent>& events) {
    if (Done()) {
        return;
    }
    const auto& t = _recording.frames[_next++].touches;
    events.insert(events.end(), t.begin(), t.end());
}

// Relies on the inner source only appending: with 2 events present and 3 added, the writer gets
// the last 3. SetFrameTime must come first, or the line carries the previous frame's step. A frame
// without touches is written too, keeping the time steps complete.
void RecordingSource::Collect(std::vector<TouchEvent>& events) {
    const size_t before = events.size();
    _inner.Collect(events);
    _writer.Frame(_frameTime, std::vector<TouchEvent>(events.begin() + static_cast<long>(before),
                                                      events.end()));
}

}  // namespace host
