/*
 * Turns the program's argument list into a set of options or a single error message. Parse walks
 * the arguments once from left to right, with small helpers that turn text into numbers, seconds
 * and window sizes and refuse anything left over. Combinations that contradict each other are
 * checked after the walk, so the order of options on the command line does not matter. The first
 * problem found ends the parse, and an option given twice keeps its later value.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <cmath>
#include <type_traits>

#include "host/analytics/CurlLogSender.h"
#include "host/compat/FromChars.h"

namespace app {

namespace {
// Succeeds when the whole text is one number that fits T: "12" passes, "12a" stops short of the
// end, and a value too large for T comes back with an error code. An unsigned T also refuses a
// minus sign.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    std::from_chars_result result;
    if constexpr (std::is_floating_point_v<T>) {
        result = host::FromChars(text.data(), end, out);
    } else {
        result = std::from_chars(text.data(), end, out);
    }
    const auto [ptr, ec] = result;
    return ec == std::errc() && ptr == end && !text.empty();
}

// Plain decimal numbers only: no hexadecimal, no leading blanks or sign.
bool ParseSeconds(const std::string& text, double& out) {
    // The parser can accept "inf" and "nan" as floating-point text, hence the finite check.
    return ParseNumber(text, out) && std::isfinite(out) && out > 0;
}

// "WxH" with both sides in range.
std::optional<std::pair<int, int>> ParseWindowSize(const std::string& text) {
    // Splits at the first x, so "1080x2340" gives 1080 and 2340, while "800x600x2" leaves "600x2"
    // for the height and is refused.
    const size_t x = text.find('x');
    if (x == std::string::npos) {
        return std::nullopt;
    }
    int w = 0;
    int h = 0;
    if (!ParseNumber(text.substr(0, x), w) || !ParseNumber(text.substr(x + 1), h)) {
        return std::nullopt;
    }
    auto inRange = [](int side) {
        return side >= CommandLine::kMinWindowSide && side <= CommandLine::kMaxWindowSide;
    };
    if (!inRange(w) || !inRange(h)) {
        return std::nullopt;
    }
    return std::pair{w, h};
}
}  // namespace

// Parse does not read this text, so a new option has to be added in both places.
const char* CommandLine::Usage() {
    return "usage: heapfall [--headless] [--bot [careful|casual]] [--level N]\n"
           "                [--seed N] [--max-seconds S]\n"
           "                [--store PATH|:memory:] [--debug-lines] [--data DIR]\n"
           "                [--screenshot FILE] [--report FILE] [--record FILE] [--replay FILE]\n"
           "                [--analytics-url URL] [--analytics-db PATH|:memory:]\n"
           "                [--sound-log FILE] [--window WxH] [--fullscreen]\n";
}

CommandLine::Result CommandLine::Parse(const std::vector<std::string>& args) {
    Result result;
    CommandLine& o = result.options;
    // Returns a copy of the result with the message set; its options still hold whatever was read
    // before the failure, so look at the error first.
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the following argument as the option's value and moves i onto it, so the loop does
        // not read it again as an option. With none left, or an empty one, i stays put.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--bot") {
            o.bot = true;
            // An optional kind of player; the next option, or nothing, leaves the careful one.
            if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
                const auto type = ParseBotType(args[++i]);
                if (!type) {
                    return fail("--bot takes careful or casual, not " + args[i]);
                }
                o.botType = *type;
            }
        } else if (arg == "--debug-lines") {
            o.debugLines = true;
        } else if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--level") {
            int32_t n = 0;
            if (!value(v) || !ParseNumber(v, n) || n < 1) {
                return fail("--level needs a level number of 1 or more");
            }
            o.level = n;
        } else if (arg == "--seed") {
            uint64_t n = 0;
            if (!value(v) || !ParseNumber(v, n)) {
                return fail("--seed needs a whole number of 0 or more");
            }
            o.seed = n;
            // Recorded separately so that an explicit seed of 0 still counts as given in the
            // --replay check.
            o.seedGiven = true;
        } else if (arg == "--max-seconds") {
            double s = 0;
            if (!value(v) || !ParseSeconds(v, s)) {
                return fail("--max-seconds needs a positive number of seconds");
            }
            o.maxSeconds = s;
        } else if (arg == "--window") {
            std::optional<std::pair<int, int>> size;
            if (value(v)) {
                size = ParseWindowSize(v);
            }
            if (!size) {
                return fail("--window needs a size WxH, each side " +
                            std::to_string(kMinWindowSide) + " to " +
                            std::to_string(kMaxWindowSide) + " pixels (e.g. 1080x2340)");
            }
            o.windowSize = size;
        } else if (arg == "--fullscreen") {
            o.fullscreen = true;
        } else if (arg == "--analytics-url") {
            std::string why;
            if (!value(v)) {
                return fail("--analytics-url needs the collector's URL");
            }
            // Called for its verdict and reason alone; the URL is stored as typed.
            if (!host::CurlLogSender::LogsUrl(v, &why)) {
                return fail("--analytics-url: " + why);
            }
            o.analyticsUrl = v;
        } else if (arg == "--store" || arg == "--data" || arg == "--screenshot" ||
                   arg == "--report" || arg == "--record" || arg == "--replay" ||
                   arg == "--analytics-db" || arg == "--sound-log") {
            if (!value(v)) {
                return fail(arg + " needs a path");
            }
            // The last branch catches whatever is not named above it, so a path option added to
            // the condition needs its own case here or it would overwrite the analytics database
            // path.
            auto& slot = arg == "--store"        ? o.store
                         : arg == "--data"       ? o.dataDir
                         : arg == "--screenshot" ? o.screenshot
                         : arg == "--report"     ? o.report
                         : arg == "--record"     ? o.record
                         : arg == "--replay"     ? o.replay
                         : arg == "--sound-log"  ? o.soundLog
                                                 : o.analyticsDb;
            slot = v;
        } else {
            return fail("unknown option " + arg);
        }
    }
    if (o.screenshot && o.headless) {
        return fail("--screenshot needs a window; leave out --headless");
    }
    if ((o.windowSize || o.fullscreen) && o.headless) {
        return fail(std::string(o.windowSize ? "--window" : "--fullscreen") +
                    " needs a window; leave out --headless");
    }
    if (o.windowSize && o.fullscreen) {
        return fail("--window and --fullscreen cannot be used together");
    }
    if (o.record && o.replay) {
        return fail("--record and --replay cannot be used together");
    }
    if (o.replay && (o.level || o.seedGiven || o.bot)) {
        return fail(
            "--replay takes its level and seed from the recording; leave out --level, "
            "--seed and --bot");
    }
    return result;
}

}  // namespace app
