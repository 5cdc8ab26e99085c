// The analytics client in the browser, which gives a program no threads: a report is written to
// the queue as it is made (an SQLite file in memory, copied to IndexedDB with the player's other
// files), and the frame loop's Poll() sends the queue by fetch, one batch at a time, with the
// desktop's rules for answers, retries and refusals. When the page is hidden or closed, what is
// still queued goes with navigator.sendBeacon.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "host/Log.h"
#include "host/analytics/DurableAnalyticsClient.h"
#include "host/analytics/OtlpLogs.h"
#include "host/store/FileSync.h"
#include "host/store/SqliteFile.h"

namespace host {

namespace {

// A beacon carries at most this much (browsers refuse larger ones).
constexpr size_t kBeaconBytes = 60000;

// Starts a POST of `body` to `url`; returns its number. The answer waits in
// Module.heapfallFetches until taken.
// clang-format off
EM_JS(int, heapfall_fetch_start, (const char* url, const char* body, int timeoutMs), {
    var state = Module["heapfallFetches"] = Module["heapfallFetches"] || {next: 1, done: {}};
    var id = state.next++;
    var controller = typeof AbortController !== "undefined" ? new AbortController() : null;
    var timer = controller ? setTimeout(function() { controller.abort(); }, timeoutMs) : 0;
    var finish = function(answer) {
        clearTimeout(timer);
        state.done[id] = answer;
    };
    fetch(UTF8ToString(url), {
        method: "POST",
        headers: {"Content-Type": "application/json"},
        body: UTF8ToString(body),
        credentials: "omit",
        cache: "no-store",
        signal: controller ? controller.signal : undefined
    }).then(function(response) {
        return response.text().then(function(text) {
            var after = parseInt(response.headers.get("Retry-After") || "", 10);
            finish({status: response.status, retryAfter: isNaN(after) ? -1 : after,
                    body: text.slice(0, 65536)});
        });
    }).catch(function(error) {
        finish({status: 0, retryAfter: -1, body: String(error && error.message || error)});
    });
    return id;
});
// clang-format on

// The answer's HTTP status (0 without one), or -1 while the fetch is under way.
// clang-format off
EM_JS(int, heapfall_fetch_status, (int id), {
    var state = Module["heapfallFetches"];
    var answer = state && state.done[id];
    return answer ? answer.status : -1;
});
// clang-format on

// clang-format off
EM_JS(int, heapfall_fetch_retry_after, (int id), {
    return Module["heapfallFetches"].done[id].retryAfter;
});
// clang-format on

// The answer's body (malloc'd, freed by the caller), and the answer forgotten.
// clang-format off
EM_JS(char*, heapfall_fetch_take_body, (int id), {
    var state = Module["heapfallFetches"];
    var text = state.done[id].body;
    delete state.done[id];
    var size = lengthBytesUTF8(text) + 1;
    var out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});
// clang-format on

// clang-format off
EM_JS(int, heapfall_send_beacon, (const char* url, const char* body), {
    var u = UTF8ToString(url);
    var b = UTF8ToString(body);
    try {
        if (navigator.sendBeacon && navigator.sendBeacon(u, new Blob([b], {type: "application/json"}))) {
            return 1;
        }
    } catch (e) {
    }
    // A beacon the browser will not take (too large, a type it refuses) goes as a fetch that
    // outlives the page.
    try {
        fetch(u, {method: "POST", headers: {"Content-Type": "application/json"}, body: b,
                  keepalive: true, credentials: "omit"});
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on

using HiddenCall = void (*)(void*);

// Calls `hidden(client)` when the page is hidden or closed.
// clang-format off
EM_JS(void, heapfall_on_page_hidden, (HiddenCall hidden, void* client), {
    var call = function() {
        if (document.visibilityState === "hidden") dynCall("vi", hidden, [client]);
    };
    document.addEventListener("visibilitychange", call);
    window.addEventListener("pagehide", function() { dynCall("vi", hidden, [client]); });
});
// clang-format on

void PageHidden(void* client) {
    static_cast<DurableAnalyticsClient*>(client)->FlushBeforeExit();
}

}  // namespace

DurableAnalyticsClient::DurableAnalyticsClient(PassKey, Options options,
                                               std::unique_ptr<AnalyticsQueue> queue)
    : _options(AtLeastOne(std::move(options))),
      _sessionId(RandomId()),
      _queue(std::move(queue)),
      _installId(_queue->InstallId()),
      _batchLimit(_options.batchSize),
      _backoff(_options.firstRetry, _options.maxRetry),
      _jitter(std::random_device{}()) {
    // Nothing else writes the file in this tab, and a write must never wait.
    _queue->SetBusyTimeout(0);
    _stats.waiting = _queue->Count();
    if (!_options.endpoint.empty()) {
        // The page lives as long as the program: the listener is never removed.
        heapfall_on_page_hidden(&PageHidden, this);
    }
}

DurableAnalyticsClient::~DurableAnalyticsClient() = default;

void DurableAnalyticsClient::Report(AnalyticsEvent event) {
    _pending.push_back(MakeRecord(std::move(event)));
    WritePending();
}

// Writes the pending records in order; returns whether all of them went to the queue.
bool DurableAnalyticsClient::WritePending() {
    size_t written = 0;
    AnalyticsQueue::PushResult result = AnalyticsQueue::PushResult::kQueued;
    for (AnalyticsRecord& record : _pending) {
        result = _queue->Push(record, written == 0 ? _droppedPending : 0);
        if (result != AnalyticsQueue::PushResult::kQueued) {
            break;
        }
        ++written;
    }
    if (written > 0) {
        _droppedPending = 0;
        _pending.erase(_pending.begin(), _pending.begin() + static_cast<std::ptrdiff_t>(written));
        FileSync::Changed();
    }
    // Only a file that refuses every write lets this grow; it keeps the cap all the same.
    while (_pending.size() > _options.capacity) {
        _pending.pop_front();
        ++_droppedPending;
    }
    if (!_pending.empty() && result == AnalyticsQueue::PushResult::kFailed && !_warnedWrite) {
        _warnedWrite = true;
        WarnLog("heapfall: could not write analytics to " + _queue->path() + "; will keep trying");
    }
    _stats.queued += written;
    _stats.waiting = _queue->Count();
    return _pending.empty();
}

void DurableAnalyticsClient::Poll() {
    if (!_pending.empty()) {
        WritePending();
    }
    if (_options.endpoint.empty()) {
        return;
    }
    if (_fetch == 0) {
        if (_stats.waiting == 0 || Clock::now() < _sendAt) {
            return;
        }
        TakeGeneration();
        _fetchBatch = _queue->Oldest(_batchLimit, _refusedAlone);
        if (_fetchBatch.empty()) {
            // Everything left was refused alone: the records may be fine and the collector not.
            _refusedAlone.clear();
            _sendAt = NextTry();
            return;
        }
        const std::string body = otlp::EncodeLogs(_fetchBatch, _installId);
        _fetch = heapfall_fetch_start(_options.endpoint.c_str(), body.c_str(),
                                      static_cast<int>(_options.sendTimeout.count()));
        return;
    }
    const int status = heapfall_fetch_status(_fetch);
    if (status < 0) {
        return;  // still under way
    }
    const int retryAfter = heapfall_fetch_retry_after(_fetch);
    std::unique_ptr<char, decltype(&std::free)> answer(heapfall_fetch_take_body(_fetch),
                                                       &std::free);
    _fetch = 0;
    const std::vector<AnalyticsRecord> batch = std::exchange(_fetchBatch, {});
    ++_stats.posts;
    if (status >= 200 && status < 300) {
        std::vector<int64_t> done;
        for (const AnalyticsRecord& record : batch) {
            done.push_back(record.seq);
        }
        // The collector took these, so the ones it refused alone were at fault.
        done.insert(done.end(), _refusedAlone.begin(), _refusedAlone.end());
        // On failure, or in a file the queue moved to meanwhile, whose seqs are other
        // records', they go again: a duplicate, never a loss.
        if (_queue->Generation() == _seqGeneration) {
            _queue->Remove(done);
        }
        FileSync::Changed();
        const int64_t rejected = otlp::RejectedLogRecords(answer ? answer.get() : "");
        _stats.delivered += batch.size();
        _stats.givenUp += _refusedAlone.size();
        if (!_refusedAlone.empty() || rejected > 0) {
            const uint64_t refused = _refusedAlone.size() + static_cast<uint64_t>(rejected);
            WarnLog("heapfall: the analytics collector refused " + std::to_string(refused) +
                    (refused == 1 ? " record" : " records") + " as malformed; given up");
        }
        _refusedAlone.clear();
        _batchLimit = _options.batchSize;
        _backoff.Reset();
        _sendAt = {};
    } else if (status >= 400 && status < 500 && status != 429) {
        if (batch.size() > 1) {
            _batchLimit = batch.size() / 2;  // the next, smaller batch goes at once
        } else if (!batch.empty()) {
            _refusedAlone.push_back(batch.front().seq);
        }
        if (_refusedAlone.size() >= kMaxRefusedAlone) {
            if (!_warnedRefused) {
                _warnedRefused = true;
                WarnLog("heapfall: the analytics collector refuses every record (HTTP " +
                        std::to_string(status) + "); they are kept and sent later");
            }
            _refusedAlone.clear();
            _batchLimit = _options.batchSize;
            ++_stats.failures;
            _sendAt = NextTry();
        }
    } else {
        // No answer (offline, a collector that does not allow this page's origin), 429, 5xx.
        ++_stats.failures;
        _sendAt = NextTry(retryAfter >= 0 ? std::optional(std::chrono::seconds(retryAfter))
                                          : std::nullopt);
    }
    _stats.waiting = _queue->Count();
}

void DurableAnalyticsClient::FlushBeforeExit() {
    if (!_pending.empty()) {
        WritePending();
    }
    if (_options.endpoint.empty() || _stats.waiting == 0) {
        return;
    }
    // One beacon of the oldest records, halved until the browser would take it: the page has
    // moments left, and what does not go waits for the next visit.
    std::vector<AnalyticsRecord> records = _queue->Oldest(_options.batchSize, _refusedAlone);
    std::string body = otlp::EncodeLogs(records, _installId);
    while (body.size() > kBeaconBytes && records.size() > 1) {
        records.resize(records.size() / 2);
        body = otlp::EncodeLogs(records, _installId);
    }
    if (!records.empty() && body.size() <= kBeaconBytes &&
        heapfall_send_beacon(_options.endpoint.c_str(), body.c_str())) {
        ++_stats.posts;
    }
}

DurableAnalyticsClient::Stats DurableAnalyticsClient::GetStats() const {
    Stats stats = _stats;
    stats.reported = _reported.load();
    return stats;
}

bool DurableAnalyticsClient::WaitFor(const std::function<bool(const Stats&)>& done,
                                     std::chrono::milliseconds /*timeout*/) {
    return done(GetStats());  // nothing runs while the caller waits
}

}  // namespace host
