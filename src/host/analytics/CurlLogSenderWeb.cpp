// The browser has no libcurl: batches go by fetch from DurableAnalyticsClientWeb.cpp. What is
// left of the sender here is the check of a collector's address, done by the browser's URL
// parser with the desktop's rules.
#include <emscripten/emscripten.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "host/analytics/CurlLogSender.h"

namespace host {

namespace {

// The logs address for `url`, or "!" and the reason; malloc'd, freed by the caller.
// clang-format off
EM_JS(char*, heapfall_logs_url, (const char* url), {
    var text = UTF8ToString(url);
    var answer;
    try {
        if (text.trim() !== text || text.split("").some(function(c) { return c <= " "; })) {
            throw new Error();
        }
        var parsed = new URL(text);
        if (parsed.protocol !== "http:" && parsed.protocol !== "https:") {
            answer = "!only http:// and https:// collectors are supported";
        } else if (!parsed.hostname) {
            answer = "!the URL names no host";
        } else {
            var path = parsed.pathname;
            if (path.slice(-8) !== "/v1/logs") {
                while (path.slice(-1) === "/") path = path.slice(0, -1);
                parsed.pathname = path + "/v1/logs";
            }
            parsed.hash = "";  // whatever came after a "#" never goes to a server
            answer = parsed.href;
        }
    } catch (e) {
        answer = "!not a URL";
    }
    var size = lengthBytesUTF8(answer) + 1;
    var out = _malloc(size);
    stringToUTF8(answer, out, size);
    return out;
});
// clang-format on

}  // namespace

// Made only for the desktop client's threads; kept so the client's type is the same.
CurlLogSender::CurlLogSender(Options options) : _options(std::move(options)) {}
CurlLogSender::~CurlLogSender() = default;
void CurlLogSender::MultiCleanup::operator()(void* /*multi*/) const {}

std::optional<std::string> CurlLogSender::LogsUrl(std::string_view url, std::string* error) {
    std::unique_ptr<char, decltype(&std::free)> answer(heapfall_logs_url(std::string(url).c_str()),
                                                       &std::free);
    const std::string text = answer ? answer.get() : "!not a URL";
    if (!text.empty() && text.front() == '!') {
        if (error != nullptr) {
            *error = text.substr(1);
        }
        return std::nullopt;
    }
    return text;
}

}  // namespace host
