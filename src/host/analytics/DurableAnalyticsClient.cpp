#include "host/analytics/DurableAnalyticsClient.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "host/Log.h"
#include "host/analytics/OtlpLogs.h"
#include "host/store/SqliteFile.h"

namespace host {

namespace {

// A write the disk refused is tried again this much later (or at the next report).
constexpr std::chrono::seconds kWriteRetry{1};
// Records refused one by one, with none taken in between, before the collector is taken to
// refuse everything (a wrong path, no access) rather than these records.
constexpr size_t kMaxRefusedAlone = 8;

int64_t NowUnixNano() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::unique_ptr<CurlLogSender> MakeSender(const DurableAnalyticsClient::Options& options) {
    if (options.endpoint.empty()) {
        return nullptr;
    }
    return std::make_unique<CurlLogSender>(CurlLogSender::Options{
        options.connectTimeout, options.sendTimeout, "heapfall/" + options.gameVersion});
}

}  // namespace

std::unique_ptr<DurableAnalyticsClient> DurableAnalyticsClient::Open(Options options,
                                                                     std::string* warning) {
    warning->clear();
    auto queue = AnalyticsQueue::Open(options.queuePath, options.capacity, warning);
    if (queue == nullptr) {
        std::string ignored;
        queue = AnalyticsQueue::Open(sqlite::kInMemoryPath, options.capacity, &ignored);
    }
    if (queue == nullptr) {
        return nullptr;
    }
    return std::make_unique<DurableAnalyticsClient>(PassKey{}, std::move(options),
                                                    std::move(queue));
}

DurableAnalyticsClient::DurableAnalyticsClient(PassKey, Options options,
                                               std::unique_ptr<AnalyticsQueue> queue)
    : _options(std::move(options)),
      _queue(std::move(queue)),
      _sender(MakeSender(_options)),
      _sessionId(RandomId()),
      _installId(_queue->InstallId()),
      _batchLimit(std::max<size_t>(_options.batchSize, 1)),
      _backoff(_options.firstRetry, _options.maxRetry),
      _jitter(std::random_device{}()) {
    // Off the game thread, a write may wait out another process's lock.
    _queue->SetBusyTimeout(sqlite::kBusyTimeoutAtOpenAndCloseMs);
    _stats.waiting = _queue->Count();
    _thread = std::thread([this] { Run(); });
}

DurableAnalyticsClient::~DurableAnalyticsClient() {
    {
        std::lock_guard lock(_mutex);
        _quitDeadline.store((Clock::now() + _options.quitWait).time_since_epoch().count());
        _stopping.store(true);
    }
    _wake.notify_all();
    if (_sender) {
        _sender->Wake();
    }
    _thread.join();
}

void DurableAnalyticsClient::GameStarted(std::string_view level) {
    Report(AnalyticsEvent::GameStarted(level));
}

void DurableAnalyticsClient::GameFinished(std::string_view level, bool completed, float score) {
    Report(AnalyticsEvent::GameFinished(level, completed, score));
}

// The game thread's whole part: make the record and hand it over.
void DurableAnalyticsClient::Report(AnalyticsEvent event) {
    AnalyticsRecord record;
    record.id = RandomId();
    record.timeUnixNano = NowUnixNano();
    record.sessionId = _sessionId;
    record.version = _options.gameVersion;
    record.event = std::move(event);
    {
        std::lock_guard lock(_mutex);
        // Only a disk that refuses every write lets this grow; it keeps the cap all the same.
        if (_incoming.size() >= _options.capacity) {
            _incoming.pop_front();
            ++_droppedIncoming;
        }
        _incoming.push_back(std::move(record));
        _poked = true;
        ++_stats.reported;
    }
    _wake.notify_one();
}

DurableAnalyticsClient::Stats DurableAnalyticsClient::GetStats() const {
    std::lock_guard lock(_mutex);
    return _stats;
}

bool DurableAnalyticsClient::WaitFor(const std::function<bool(const Stats&)>& done,
                                     std::chrono::milliseconds timeout) {
    std::unique_lock lock(_mutex);
    return _changed.wait_for(lock, timeout, [&] { return done(_stats); });
}

bool DurableAnalyticsClient::Aborting() const {
    return _stopping.load() && Clock::now().time_since_epoch().count() >= _quitDeadline.load();
}

// At quit it writes what is in hand (one try) and goes on sending what is due until the quit
// deadline, so a run that ends just after a report still delivers it.
void DurableAnalyticsClient::Run() {
    std::unique_lock lock(_mutex);
    bool wroteAtQuit = false;
    for (;;) {
        _poked = false;
        const bool stopping = _stopping.load();
        if (!_incoming.empty() && (Clock::now() >= _writeAt || (stopping && !wroteAtQuit))) {
            wroteAtQuit = stopping;
            WriteIncoming(lock);
            continue;
        }
        const bool due = _sender != nullptr && _queue->Count() > 0 && Clock::now() >= _sendAt;
        if (stopping && (!due || Aborting())) {
            break;
        }
        if (due) {
            lock.unlock();
            DeliverBatch();
            lock.lock();
            _stats.waiting = _queue->Count();
            _changed.notify_all();
            continue;
        }
        auto until = Clock::time_point::max();
        if (_sender != nullptr && _queue->Count() > 0) {
            until = std::min(until, _sendAt);
        }
        if (!_incoming.empty()) {
            until = std::min(until, _writeAt);
        }
        auto woken = [this] { return _poked || _stopping.load(); };
        if (until == Clock::time_point::max()) {
            _wake.wait(lock, woken);
        } else {
            _wake.wait_until(lock, until, woken);
        }
    }
    if (!_incoming.empty()) {
        WarnLog("heapfall: could not keep " + std::to_string(_incoming.size()) +
                " analytics records in " + _queue->path());
    }
}

// Called with the lock held; releases it while writing.
void DurableAnalyticsClient::WriteIncoming(std::unique_lock<std::mutex>& lock) {
    std::vector<AnalyticsRecord> batch(std::make_move_iterator(_incoming.begin()),
                                       std::make_move_iterator(_incoming.end()));
    _incoming.clear();
    const int64_t dropped = std::exchange(_droppedIncoming, 0);
    lock.unlock();

    size_t written = 0;
    AnalyticsQueue::PushResult result = AnalyticsQueue::PushResult::kQueued;
    for (AnalyticsRecord& record : batch) {
        result = _queue->Push(record, written == 0 ? dropped : 0);
        if (result != AnalyticsQueue::PushResult::kQueued) {
            break;
        }
        ++written;
    }
    if (written < batch.size() && result == AnalyticsQueue::PushResult::kFailed && !_warnedWrite) {
        _warnedWrite = true;
        WarnLog("heapfall: could not write analytics to " + _queue->path() + "; will keep trying");
    }

    lock.lock();
    if (written < batch.size()) {
        _incoming.insert(_incoming.begin(), std::make_move_iterator(batch.begin() + written),
                         std::make_move_iterator(batch.end()));
        if (written == 0) {
            _droppedIncoming += dropped;
        }
        _writeAt = Clock::now() + kWriteRetry;
    }
    _stats.queued += written;
    _stats.waiting = _queue->Count();
    _changed.notify_all();
}

void DurableAnalyticsClient::DeliverBatch() {
    const std::vector<AnalyticsRecord> batch = _queue->Oldest(_batchLimit, _refusedAlone);
    if (batch.empty()) {
        // Everything left was refused alone: the records may be fine and the collector not.
        _refusedAlone.clear();
        _sendAt = Clock::now() + _backoff.Next(std::uniform_real_distribution<>(0, 1)(_jitter));
        return;
    }
    const CurlLogSender::Result result = _sender->Post(
        _options.endpoint, otlp::EncodeLogs(batch, _installId), [this] { return Aborting(); });

    uint64_t delivered = 0;
    uint64_t givenUp = 0;
    bool failed = false;
    switch (result.kind) {
        case CurlLogSender::Result::Kind::kAccepted: {
            std::vector<int64_t> done;
            for (const AnalyticsRecord& record : batch) {
                done.push_back(record.seq);
            }
            // The collector took these, so the ones it refused alone were at fault.
            done.insert(done.end(), _refusedAlone.begin(), _refusedAlone.end());
            _queue->Remove(done);  // on failure they go again: a duplicate, never a loss
            delivered = batch.size();
            givenUp = _refusedAlone.size();
            if (givenUp > 0 || result.rejectedRecords > 0) {
                WarnLog("heapfall: the analytics collector refused " +
                        std::to_string(givenUp + static_cast<uint64_t>(result.rejectedRecords)) +
                        " records as malformed; they were given up");
            }
            _refusedAlone.clear();
            _batchLimit = std::max<size_t>(_options.batchSize, 1);
            _backoff.Reset();
            _sendAt = {};
            break;
        }
        case CurlLogSender::Result::Kind::kRefused:
            if (batch.size() > 1) {
                _batchLimit = batch.size() / 2;  // the next, smaller batch goes at once
            } else {
                _refusedAlone.push_back(batch.front().seq);
            }
            if (_refusedAlone.size() >= kMaxRefusedAlone) {
                if (!_warnedRefused) {
                    _warnedRefused = true;
                    WarnLog("heapfall: the analytics collector refuses every record (HTTP " +
                            std::to_string(result.status) + "); they are kept and sent later");
                }
                _refusedAlone.clear();
                _batchLimit = std::max<size_t>(_options.batchSize, 1);
                failed = true;
                _sendAt =
                    Clock::now() + _backoff.Next(std::uniform_real_distribution<>(0, 1)(_jitter));
            }
            break;
        case CurlLogSender::Result::Kind::kRetry: {
            failed = true;
            const auto backoff = _backoff.Next(std::uniform_real_distribution<>(0, 1)(_jitter));
            // A Retry-After is honoured up to the longest wait, never to come back sooner.
            const auto wait = result.retryAfter
                                  ? std::max<std::chrono::milliseconds>(
                                        backoff, std::min<std::chrono::milliseconds>(
                                                     *result.retryAfter, _options.maxRetry))
                                  : backoff;
            _sendAt = Clock::now() + wait;
            break;
        }
        case CurlLogSender::Result::Kind::kAborted:
            return;
    }
    std::lock_guard lock(_mutex);
    ++_stats.posts;
    _stats.delivered += delivered;
    _stats.givenUp += givenUp;
    _stats.failures += failed ? 1 : 0;
}

}  // namespace host
