/*
 * Sends log lines to stderr or, for debug lines, to a replaceable sink. An installed sink receives
 * debug lines in release builds too, while warnings bypass it.
 */
#include "host/Log.h"

#include <cstdio>
#include <exception>
#include <string>

namespace host {

namespace {
// Function-local, so it is constructed on first use, even by a static initialiser.
std::function<void(std::string_view)>& Sink() {
    static std::function<void(std::string_view)> sink;
    return sink;
}
}  // namespace

void DebugLog(std::string_view line) {
    if (Sink()) {
        Sink()(line);
        return;
    }
#ifdef HEAPFALL_DEBUG
    // A view need not end in a zero byte, so the length goes along.
    std::fprintf(stderr, "heapfall: %.*s\n", static_cast<int>(line.size()), line.data());
#endif
}

void WarnLog(std::string_view line) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

void ReportEscapedException(std::string_view what, std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        DebugLog(std::string(what) + " ended by an exception: " + e.what());
    } catch (...) {
        DebugLog(std::string(what) + " ended by an unknown exception");
    }
}

void SetDebugLogSink(std::function<void(std::string_view)> sink) {
    Sink() = std::move(sink);
}

}  // namespace host
