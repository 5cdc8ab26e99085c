#pragma once

#include <exception>
#include <functional>
#include <string_view>

namespace host {

// One line on stderr in debug builds; nothing in release builds. The game reports no
// failures to the player, but a developer wants to see a call that was cut short.
void DebugLog(std::string_view line);

// One line on stderr in every build, for what the user must know (a store set aside).
void WarnLog(std::string_view line);

// Logs (in debug builds) the exception that ended the call described by `what`.
void ReportEscapedException(std::string_view what, std::exception_ptr error);

// Runs `call`; an exception escaping it ends that call only, so the frame and the game go on.
// Returns false when the call threw.
template <class F>
bool GuardedCall(std::string_view what, F&& call) {
    try {
        call();
        return true;
    } catch (...) {
        ReportEscapedException(what, std::current_exception());
        return false;
    }
}

// Captures DebugLog lines in tests instead of printing them.
void SetDebugLogSink(std::function<void(std::string_view)> sink);

}  // namespace host
