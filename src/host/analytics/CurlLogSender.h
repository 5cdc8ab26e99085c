#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// Posts one OTLP/HTTP JSON body with libcurl. Only http and https, no redirects, bounded
// connect and transfer times, at most 64 KiB of an answer kept, so a slow, huge or garbled
// answer costs a retry at worst. One thread sends; Wake() may come from any thread.
class CurlLogSender {
public:
    struct Options {
        std::chrono::milliseconds connectTimeout{5000};
        std::chrono::milliseconds sendTimeout{15000};
        std::string userAgent = "heapfall";
    };

    struct Result {
        enum class Kind {
            kAccepted,  // 2xx: the collector has the batch
            kRefused,   // 4xx other than 429: it will never take this batch as it is
            kRetry,     // anything else: no answer, 429, 5xx, a broken transfer
            kAborted,   // given up from outside (the program is quitting)
        };
        Kind kind = Kind::kRetry;
        long status = 0;                                 // HTTP status, 0 without an answer
        std::optional<std::chrono::seconds> retryAfter;  // the answer's Retry-After, in seconds
        int64_t rejectedRecords = 0;                     // an accepting answer's partial success
        std::string error;                               // why, for a retry without a status
    };

    explicit CurlLogSender(Options options);
    ~CurlLogSender();
    CurlLogSender(const CurlLogSender&) = delete;
    CurlLogSender& operator=(const CurlLogSender&) = delete;

    // How much longer a transfer may go on; zero or less drops it.
    using Patience = std::function<std::chrono::milliseconds()>;

    // Sends `body` to `url`. `patience` is asked every 100 ms at the latest, at once after
    // Wake(), and the wait in between never outlasts it; when it runs out the transfer is
    // dropped and kAborted returned.
    Result Post(const std::string& url, const std::string& body, const Patience& patience);
    void Wake();

    // The logs address for a collector's URL: http or https with a host; ".../v1/logs" is
    // added unless the path already ends so, slashes after it aside. Null, with `*error` (if
    // given) set, otherwise.
    static std::optional<std::string> LogsUrl(std::string_view url, std::string* error);

private:
    struct MultiCleanup {
        void operator()(void* multi) const;
    };

    Options _options;
    std::unique_ptr<void, MultiCleanup> _multi;  // a CURLM, kept for Wake()
};

}  // namespace host
