#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/analytics/AnalyticsClient.h"
#include "host/analytics/AnalyticsEvent.h"
#include "host/analytics/AnalyticsQueue.h"
#include "host/analytics/AnalyticsRecord.h"
#include "host/analytics/Backoff.h"
#include "host/analytics/CurlLogSender.h"
#include "host/analytics/RecordHandoff.h"
#include "host/store/StoreLock.h"

namespace host {

// The analytics client of the program. A report becomes a record (a unique id, the UTC time,
// the session, the game version, the event and its arguments) and is handed to a writing thread
// of the client's own, through a lock-free hand-off, so the game thread never waits for a disk,
// a network or a lock. That thread
// writes it to the queue at once, whatever a send is doing; when a collector is configured a
// sending thread sends the queue oldest first in batches as OTLP/HTTP JSON log records:
// - a 2xx answer deletes the batch; a broken transfer, 429, 5xx or no answer keeps it and
//   tries again after an exponential backoff with jitter (or the answer's Retry-After);
// - a batch refused with another 4xx is halved until the record it refuses is alone; that
//   record is given up once the collector has taken others, so a collector that refuses
//   everything (a wrong path, no access) loses nothing and is asked again later;
// - a record leaves the queue only after the collector accepted it, so a kill mid-send sends it
//   twice at worst, and its id lets a collector drop the second copy;
// - copies of the game on one queue file all write to it, and one of them sends it: the one
//   holding the file's StoreLock. The others look again now and then, and take over once it has
//   quit.
class DurableAnalyticsClient final : public AnalyticsClient {
    struct PassKey {
        explicit PassKey() = default;
    };

public:
    struct Options {
        std::string queuePath = ":memory:";
        std::string endpoint;  // from CurlLogSender::LogsUrl; empty: nothing leaves the machine
        std::string gameVersion;
        size_t capacity = AnalyticsQueue::kDefaultCapacity;
        size_t batchSize = 100;
        std::chrono::milliseconds firstRetry{2000};
        std::chrono::milliseconds maxRetry{std::chrono::minutes(5)};
        std::chrono::milliseconds connectTimeout{5000};
        std::chrono::milliseconds sendTimeout{15000};
        std::chrono::milliseconds quitWait{1000};
        // How often a copy looks for records other copies of the game queued in the same file
        // and, when another copy sends them, whether that copy has quit.
        std::chrono::milliseconds otherCopiesPoll{1000};
    };

    struct Stats {
        uint64_t reported = 0;   // reports the game made
        uint64_t queued = 0;     // of them, written to the queue
        uint64_t posts = 0;      // batches posted, whatever the answer
        uint64_t delivered = 0;  // records a collector accepted
        uint64_t failures = 0;   // posts that will be tried again
        uint64_t givenUp = 0;    // records a collector refused alone while it took others
        size_t waiting = 0;      // records in the queue
    };

    // Opens the queue at options.queuePath; a damaged file is set aside, and one that cannot be
    // used at all gives way to a queue in memory. `*warning` (if given) gets one line for the
    // player when either happens, and is cleared otherwise.
    static std::unique_ptr<DurableAnalyticsClient> Open(Options options, std::string* warning);

    DurableAnalyticsClient(PassKey, Options options, std::unique_ptr<AnalyticsQueue> queue);
    // Writes what is still in hand to the queue and waits at most options.quitWait for a send
    // in flight; what it cuts off stays queued for the next run.
    ~DurableAnalyticsClient() override;
    DurableAnalyticsClient(const DurableAnalyticsClient&) = delete;
    DurableAnalyticsClient& operator=(const DurableAnalyticsClient&) = delete;

    void GameStarted(std::string_view level) override;
    void GameFinished(std::string_view level, bool completed, float score) override;

    // In the browser, which has no threads for the client: writes nothing (reports are queued as
    // they come) but sends what is due by fetch and takes in the answers; the frame loop calls it
    // each frame. FlushBeforeExit hands what is still queued to the browser's sendBeacon, for a
    // page that is being hidden or closed (the records stay queued: a collector may get them
    // twice, and drops the copy by its id). Both do nothing on the desktop, whose threads send
    // and whose destructor waits for a send in flight.
    void Poll();
    void FlushBeforeExit();

    Stats GetStats() const;
    // Waits until `done` holds for the stats, or `timeout` has passed; says whether it held.
    bool WaitFor(const std::function<bool(const Stats&)>& done, std::chrono::milliseconds timeout);

    const std::string& SessionId() const { return _sessionId; }
    const std::string& InstallId() const { return _installId; }

private:
    using Clock = std::chrono::steady_clock;

    // Records refused one by one, with none taken in between, before the collector is taken to
    // refuse everything (a wrong path, no access) rather than these records.
    static constexpr size_t kMaxRefusedAlone = 8;

    // A cap or a batch of zero would mean nothing could ever be kept or sent.
    static Options AtLeastOne(Options options);
    // Seqs name records of one file: those in hand are forgotten when the queue has moved to
    // another (called under the queue's lock, before a batch is taken).
    void TakeGeneration();
    // The record of a report, counted as reported.
    AnalyticsRecord MakeRecord(AnalyticsEvent event);
    void Report(AnalyticsEvent event);
    void RunWriter();
    void RunSender();
    bool WritePending();
    // Whether this copy sends the queue; tries the lock again when another copy held it.
    bool MaySend();
    // Takes in what other copies queued meanwhile.
    void LookAtOtherCopies();
    void DeliverBatch();
    // How long a send may still take: without end until quitting, then up to the deadline.
    std::chrono::milliseconds Patience() const;
    bool Aborting() const { return Patience() <= std::chrono::milliseconds::zero(); }
    Clock::time_point NextTry(std::optional<std::chrono::seconds> retryAfter = std::nullopt);

    const Options _options;
    const std::unique_ptr<CurlLogSender> _sender;  // null without an endpoint
    // Held by the one copy that sends a queue file; null for a queue in memory. The browser's
    // client (DurableAnalyticsClientWeb.cpp) does not use it.
    [[maybe_unused]] std::unique_ptr<StoreLock> _sendLock;
    const std::string _sessionId;

    // The queue and the sending thread's own state.
    std::mutex _queueMutex;
    const std::unique_ptr<AnalyticsQueue> _queue;
    const std::string _installId;
    size_t _batchLimit;
    std::vector<int64_t> _refusedAlone;
    uint64_t _seqGeneration = 0;  // the queue's file that the seqs in hand are of
    Backoff _backoff;
    std::mt19937_64 _jitter;
    Clock::time_point _sendAt{};
    bool _warnedRefused = false;
    uint64_t _refusedMalformed = 0;  // records given up this session, said at quit

    // The writing thread's own: records taken from the hand-off that did not go to disk yet.
    std::deque<AnalyticsRecord> _pending;
    int64_t _droppedPending = 0;
    bool _warnedWrite = false;

    // All the game thread touches.
    RecordHandoff _handoff;
    std::atomic<uint64_t> _reported{0};

    mutable std::mutex _mutex;
    std::condition_variable _writerTimer;  // a write retry's wait; the stop cuts it short
    std::condition_variable _senderWake;
    std::condition_variable _changed;  // WaitFor waits on it
    bool _senderPoked = false;
    bool _writerDone = false;
    Stats _stats;
    std::atomic<bool> _stopping{false};
    std::atomic<Clock::rep> _quitDeadline{0};
    // The browser's fetch under way (0 for none) and the records it carries.
    [[maybe_unused]] int _fetch = 0;  // unused on the desktop
    std::vector<AnalyticsRecord> _fetchBatch;
    // Last, so they start after everything they use.
    std::thread _writer;
    std::thread _sending;
};

}  // namespace host
