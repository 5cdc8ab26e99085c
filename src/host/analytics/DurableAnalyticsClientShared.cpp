// The parts of the analytics client that the desktop's threads and the browser's frame loop
// share: opening the queue, making records, and the wait before a send is tried again.
#include <algorithm>
#include <utility>

#include "host/analytics/DurableAnalyticsClient.h"
#include "host/store/SqliteFile.h"

namespace host {

// Turns game events into queued records and sets the time of the next send. The two event methods
// both end in Report, which each platform defines for itself and which in the browser calls
// MakeRecord and then writes the queue. The sending side calls TakeGeneration before it takes a
// batch and NextTry after a failed one.
std::unique_ptr<DurableAnalyticsClient> DurableAnalyticsClient::Open(Options options,
                                                                     std::string* warning) {
    auto queue = AnalyticsQueue::Open(options.queuePath, options.capacity, warning);
    if (queue == nullptr) {
        // The second attempt writes its message here, so the first failure's line in `*warning`
        // survives.
        std::string ignored;
        queue = AnalyticsQueue::Open(sqlite::kInMemoryPath, options.capacity, &ignored);
    }
    if (queue == nullptr) {
        return nullptr;
    }
    return std::make_unique<DurableAnalyticsClient>(PassKey{}, std::move(options),
                                                    std::move(queue));
}

DurableAnalyticsClient::Options DurableAnalyticsClient::AtLeastOne(Options options) {
    options.capacity = std::max<size_t>(options.capacity, 1);
    options.batchSize = std::max<size_t>(options.batchSize, 1);
    return options;
}

void DurableAnalyticsClient::GameStarted(std::string_view level) {
    Report(AnalyticsEvent::GameStarted(level));
}

void DurableAnalyticsClient::GameFinished(std::string_view level, bool completed, float score) {
    Report(AnalyticsEvent::GameFinished(level, completed, score));
}

// Without this, a refused seq 7 of the old file would hold back an unrelated record 7 of the new
// one.
void DurableAnalyticsClient::TakeGeneration() {
    if (_queue->Generation() != _seqGeneration) {
        _refusedAlone.clear();
        _seqGeneration = _queue->Generation();
    }
}

AnalyticsRecord DurableAnalyticsClient::MakeRecord(AnalyticsEvent event) {
    AnalyticsRecord record;
    record.id = RandomId();
    record.timeUnixNano = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    record.sessionId = _sessionId;
    record.version = _options.gameVersion;
    record.event = std::move(event);
    // Relaxed is enough: the counter is a lone tally that publishes no other data.
    _reported.fetch_add(1, std::memory_order_relaxed);
    return record;
}

DurableAnalyticsClient::Clock::time_point DurableAnalyticsClient::NextTry(
    std::optional<std::chrono::seconds> retryAfter) {
    auto wait = _backoff.Next(std::uniform_real_distribution<>(0, 1)(_jitter));
    // A Retry-After is honoured up to the longest wait, and never brings a try forward.
    if (retryAfter) {
        // With the default five-minute cap and a 4 s backoff, a Retry-After of 600 s gives 300 s,
        // and one of 1 s leaves 4 s.
        wait = std::max<std::chrono::milliseconds>(
            wait, std::min<std::chrono::milliseconds>(*retryAfter, _options.maxRetry));
    }
    // A steady clock keeps the wait unaffected by changes to the system time.
    return Clock::now() + wait;
}

}  // namespace host
