/*
 * Posts one body per call over HTTP and sorts the outcome into accepted, refused, retry or
 * aborted; it also turns a collector's URL into its logs address. Post sets up a fresh easy
 * handle, drives it on the multi handle that lives as long as the sender, and judges the result
 * from what the two callbacks left in an Answer on its stack. Wake shares only the multi handle
 * with Post, and cuts short the wait inside it from another thread.
 */
#include "host/analytics/CurlLogSender.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <mutex>

#include "host/analytics/OtlpLogs.h"

namespace host {

namespace {

// Enough for any partial-success answer; the rest of a larger one is read and thrown away.
constexpr size_t kMaxAnswerBytes = 64 * 1024;
// The longest single wait in Post's loop, so patience is asked again this often even when the
// network is silent.
constexpr std::chrono::milliseconds kPoll{100};

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlCleanup {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// What the callbacks gather during one transfer; it lives on Post's stack and reaches them as
// their user pointer.
struct Answer {
    std::string body;
    std::optional<std::chrono::seconds> retryAfter;
    // The blank line that ends the final answer's headers came. libcurl reports a transfer cut
    // off inside the headers as a success, so a 2xx counts only with it.
    bool headersEnded = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* answer = static_cast<Answer*>(user);
    const size_t bytes = size * count;
    // Room left under the cap: with 65000 bytes held it is 536, so a chunk of 1000 adds 536 and
    // later ones add nothing.
    const size_t room = kMaxAnswerBytes - std::min(kMaxAnswerBytes, answer->body.size());
    answer->body.append(data, std::min(bytes, room));
    // The full size is reported even when part was thrown away, because libcurl takes any other
    // count as a write error and ends the transfer.
    return bytes;
}

// Picks up "Retry-After: <seconds>"; the date form is rare from collectors and is ignored.
// Notes the end of the headers; a status line (a 100 Continue's, then the final one) starts
// them again.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* answer = static_cast<Answer*>(user);
    const size_t bytes = size * count;
    std::string_view line(data, bytes);
    if (line.starts_with("HTTP/")) {
        answer->headersEnded = false;
    } else if (line == "\r\n" || line == "\n") {
        answer->headersEnded = true;
    }
    constexpr std::string_view kName = "retry-after:";
    if (line.size() > kName.size()) {
        bool match = true;
        for (size_t i = 0; i < kName.size() && match; ++i) {
            // Header names ignore case; kName is lowercase already, so only the received byte is
            // folded.
            match = std::tolower(static_cast<unsigned char>(line[i])) == kName[i];
        }
        if (match) {
            line.remove_prefix(kName.size());
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
                line.remove_prefix(1);
            }
            long long seconds = 0;
            const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), seconds);
            // Parsing stops at the first character that is not a digit, so "120\r\n" gives 120,
            // while a date fails and leaves retryAfter as it was.
            if (ec == std::errc() && end != line.data() && seconds >= 0) {
                answer->retryAfter = std::chrono::seconds(seconds);
            }
        }
    }
    return bytes;
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

void CurlLogSender::MultiCleanup::operator()(void* multi) const {
    curl_multi_cleanup(static_cast<CURLM*>(multi));
}

CurlLogSender::CurlLogSender(Options options) : _options(std::move(options)) {
    // The process-wide set-up has to come before the multi handle is made.
    GlobalInit();
    _multi.reset(curl_multi_init());
}

CurlLogSender::~CurlLogSender() = default;

// Ends a curl_multi_poll in progress, or makes the next one return at once. It does not drop the
// transfer itself: Post then asks patience, which decides.
void CurlLogSender::Wake() {
    if (_multi) {
        curl_multi_wakeup(static_cast<CURLM*>(_multi.get()));
    }
}

CurlLogSender::Result CurlLogSender::Post(const std::string& url, const std::string& body,
                                          const Patience& patience) {
    // Starts as kRetry with status 0, so the early returns below need to set only the error.
    Result result;
    auto* multi = static_cast<CURLM*>(_multi.get());
    std::unique_ptr<CURL, EasyCleanup> easy(curl_easy_init());
    if (multi == nullptr || easy == nullptr) {
        result.error = "libcurl could not start";
        return result;
    }
    // No "Expect: 100-continue" round trip before a large body.
    std::unique_ptr<curl_slist, ListCleanup> headers(
        curl_slist_append(nullptr, "Content-Type: application/json"));
    if (headers) {
        curl_slist_append(headers.get(), "Expect:");
    }
    Answer answer;
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // A 3xx therefore comes back as the final status and ends as a retry.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // libcurl keeps this pointer without copying, so the body must stay unchanged until the
    // transfer is over; the explicit size spares it a search for a terminating null.
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(e, CURLOPT_USERAGENT, _options.userAgent.c_str());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(_options.connectTimeout.count()));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(_options.sendTimeout.count()));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &answer);

    if (curl_multi_add_handle(multi, e) != CURLM_OK) {
        result.error = "libcurl could not start";
        return result;
    }
    CURLcode done = CURLE_OK;
    bool finished = false;
    while (!finished) {
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == e) {
                // The result is copied out here because the message does not outlive the handle's
                // removal from the multi handle.
                done = message->data.result;
                finished = true;
            }
        }
        if (finished) {
            break;
        }
        // Asked only after the check for completion, so an answer that is already whole counts
        // even when time has run out.
        const std::chrono::milliseconds left = patience();
        if (left <= std::chrono::milliseconds::zero()) {
            curl_multi_remove_handle(multi, e);
            result.kind = Result::Kind::kAborted;
            return result;
        }
        // With 30 ms of patience left this waits at most 30 ms, not the usual 100.
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::min(left, kPoll).count()),
                        nullptr);
    }
    curl_multi_remove_handle(multi, e);

    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &result.status);
    result.retryAfter = answer.retryAfter;
    if (done != CURLE_OK) {
        // Even after a 2xx status line: the answer broke off, so the batch goes again.
        result.error = curl_easy_strerror(done);
        result.kind = Result::Kind::kRetry;
    } else if (!answer.headersEnded) {
        result.error = "the answer broke off in its headers";
        result.kind = Result::Kind::kRetry;
    } else if (result.status >= 200 && result.status < 300) {
        result.kind = Result::Kind::kAccepted;
        result.rejectedRecords = otlp::RejectedLogRecords(answer.body);
    } else if (result.status >= 400 && result.status < 500 && result.status != 429) {
        result.kind = Result::Kind::kRefused;
    } else {
        // 429, 5xx and unfollowed redirects end here, and the batch is worth sending again.
        result.kind = Result::Kind::kRetry;
        result.error = "HTTP " + std::to_string(result.status);
    }
    return result;
}

std::optional<std::string> CurlLogSender::LogsUrl(std::string_view url, std::string* error) {
    std::string ignored;
    // From here on error points at a string, so the failure paths can write to it unchecked.
    error = error != nullptr ? error : &ignored;
    std::unique_ptr<CURLU, UrlCleanup> handle(curl_url());
    const std::string text(url);
    if (handle == nullptr || text.find_first_of(" \t\r\n") != std::string::npos ||
        curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
        *error = "not a URL";
        return std::nullopt;
    }
    // Gives an empty string for a part that is absent. libcurl allocates the value, so it is
    // copied and then released with curl_free.
    auto part = [&](CURLUPart which) -> std::string {
        char* value = nullptr;
        if (curl_url_get(handle.get(), which, &value, 0) != CURLUE_OK || value == nullptr) {
            return {};
        }
        std::string copy(value);
        curl_free(value);
        return copy;
    };
    const std::string scheme = part(CURLUPART_SCHEME);
    if (scheme != "http" && scheme != "https") {
        *error = "only http:// and https:// collectors are supported";
        return std::nullopt;
    }
    if (part(CURLUPART_HOST).empty()) {
        *error = "the URL names no host";
        return std::nullopt;
    }
    // A base address or the logs address itself, either with a slash at the end.
    std::string path = part(CURLUPART_PATH);
    // Slashes go first so that both forms compare alike: "/otlp/" becomes "/otlp/v1/logs",
    // "/v1/logs/" becomes "/v1/logs", and a bare "/" becomes "/v1/logs".
    while (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    if (!EndsWith(path, "/v1/logs")) {
        path += "/v1/logs";
    }
    if (curl_url_set(handle.get(), CURLUPART_PATH, path.c_str(), 0) != CURLUE_OK) {
        *error = "not a URL";
        return std::nullopt;
    }
    // Whatever came after a '#' never goes to a server.
    curl_url_set(handle.get(), CURLUPART_FRAGMENT, nullptr, 0);
    // Put together again from the parsed parts, so a query string in the collector's URL is kept.
    return part(CURLUPART_URL);
}

}  // namespace host
