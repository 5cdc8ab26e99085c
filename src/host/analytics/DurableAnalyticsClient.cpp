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

// A write the disk refused is tried again this much later.
constexpr std::chrono::seconds kWriteRetry{1};
std::unique_ptr<CurlLogSender> MakeSender(const DurableAnalyticsClient::Options& options) {
    if (options.endpoint.empty()) {
        return nullptr;
    }
    return std::make_unique<CurlLogSender>(CurlLogSender::Options{
        options.connectTimeout, options.sendTimeout, "heapfall/" + options.gameVersion});
}

}  // namespace

DurableAnalyticsClient::DurableAnalyticsClient(PassKey, Options options,
                                               std::unique_ptr<AnalyticsQueue> queue)
    : _options(AtLeastOne(std::move(options))),
      _sender(MakeSender(_options)),
      _sessionId(RandomId()),
      _queue(std::move(queue)),
      _installId(_queue->InstallId()),
      _batchLimit(_options.batchSize),
      _backoff(_options.firstRetry, _options.maxRetry),
      _jitter(std::random_device{}()) {
    // Off the game thread, a write may wait out another process's lock.
    _queue->SetBusyTimeout(sqlite::kBusyTimeoutAtOpenAndCloseMs);
    _stats.waiting = _queue->Count();
    if (_sender != nullptr && _queue->path() != sqlite::kInMemoryPath) {
        _sendLock = std::make_unique<StoreLock>(_queue->path());
    }
    _writer = std::thread([this] { RunWriter(); });
    if (_sender != nullptr) {
        _sending = std::thread([this] { RunSender(); });
    }
}

DurableAnalyticsClient::~DurableAnalyticsClient() {
    {
        std::lock_guard lock(_mutex);
        _quitDeadline.store((Clock::now() + _options.quitWait).time_since_epoch().count());
        _stopping.store(true);
    }
    _handoff.Wake();
    _writerTimer.notify_all();
    _senderWake.notify_all();
    if (_sender != nullptr) {
        _sender->Wake();  // a send in flight now waits no longer than the deadline
    }
    _writer.join();
    if (_sending.joinable()) {
        _sending.join();
    }
    if (_refusedMalformed > 0) {
        WarnLog("heapfall: the analytics collector refused " + std::to_string(_refusedMalformed) +
                (_refusedMalformed == 1 ? " record" : " records") +
                " this session as malformed; given up");
    }
}

// The game thread's whole part: make the record and hand it over, without a lock.
void DurableAnalyticsClient::Report(AnalyticsEvent event) {
    _handoff.Push(MakeRecord(std::move(event)));
}

void DurableAnalyticsClient::Poll() {}

void DurableAnalyticsClient::FlushBeforeExit() {}

DurableAnalyticsClient::Stats DurableAnalyticsClient::GetStats() const {
    std::lock_guard lock(_mutex);
    Stats stats = _stats;
    stats.reported = _reported.load();
    return stats;
}

bool DurableAnalyticsClient::WaitFor(const std::function<bool(const Stats&)>& done,
                                     std::chrono::milliseconds timeout) {
    std::unique_lock lock(_mutex);
    return _changed.wait_for(lock, timeout, [&] {
        Stats stats = _stats;
        stats.reported = _reported.load();
        return done(stats);
    });
}

std::chrono::milliseconds DurableAnalyticsClient::Patience() const {
    if (!_stopping.load()) {
        return std::chrono::hours(1);
    }
    const Clock::duration left =
        Clock::duration(_quitDeadline.load()) - Clock::now().time_since_epoch();
    return std::chrono::ceil<std::chrono::milliseconds>(left);
}

// Writes what the game hands over as soon as it comes; at quit it makes one last try.
void DurableAnalyticsClient::RunWriter() {
    Clock::time_point retryAt{};
    for (;;) {
        // Both read before TakeAll: no push goes unseen, and once the stop is seen every report
        // made before it is in hand.
        const uint32_t seen = _handoff.Signals();
        const bool stopping = _stopping.load();
        for (AnalyticsRecord& record : _handoff.TakeAll()) {
            // Only a disk that refuses every write lets this grow; it keeps the cap all the same.
            if (_pending.size() >= _options.capacity) {
                _pending.pop_front();
                ++_droppedPending;
            }
            _pending.push_back(std::move(record));
        }
        if (!_pending.empty() && (stopping || Clock::now() >= retryAt)) {
            if (!WritePending()) {
                retryAt = Clock::now() + kWriteRetry;
            }
            if (!stopping) {
                continue;
            }
        }
        if (stopping) {
            break;
        }
        if (_pending.empty()) {
            _handoff.Wait(seen);
        } else {
            std::unique_lock lock(_mutex);
            _writerTimer.wait_until(lock, retryAt, [this] { return _stopping.load(); });
        }
    }
    if (!_pending.empty()) {
        WarnLog("heapfall: could not keep " + std::to_string(_pending.size()) +
                " analytics records in " + _queue->path());
    }
    std::lock_guard lock(_mutex);
    _writerDone = true;
    _senderWake.notify_all();
    _changed.notify_all();
}

// Writes the pending records in order; returns whether all of them went to disk.
bool DurableAnalyticsClient::WritePending() {
    size_t written = 0;
    size_t waiting = 0;
    AnalyticsQueue::PushResult result = AnalyticsQueue::PushResult::kQueued;
    {
        std::lock_guard queueLock(_queueMutex);
        for (AnalyticsRecord& record : _pending) {
            result = _queue->Push(record, written == 0 ? _droppedPending : 0);
            if (result != AnalyticsQueue::PushResult::kQueued) {
                break;
            }
            ++written;
        }
        waiting = _queue->Count();
    }
    if (written > 0) {
        _droppedPending = 0;
        _pending.erase(_pending.begin(), _pending.begin() + static_cast<std::ptrdiff_t>(written));
    }
    if (!_pending.empty() && result == AnalyticsQueue::PushResult::kFailed && !_warnedWrite) {
        _warnedWrite = true;
        WarnLog("heapfall: could not write analytics to " + _queue->path() + "; will keep trying");
    }

    std::lock_guard lock(_mutex);
    _stats.queued += written;
    _stats.waiting = waiting;
    _senderPoked = true;
    _senderWake.notify_one();
    _changed.notify_all();
    return _pending.empty();
}

// Sends what is due; at quit it goes on until the quit deadline, once the writer is done, so a
// run that ends just after a report still delivers it.
void DurableAnalyticsClient::RunSender() {
    const bool shared = _sendLock != nullptr;
    std::unique_lock lock(_mutex);
    for (;;) {
        _senderPoked = false;
        const bool stopping = _stopping.load();
        bool mine = true;
        if (shared) {
            lock.unlock();
            mine = MaySend();
            if (mine) {
                LookAtOtherCopies();
            }
            lock.lock();
        }
        const bool due = mine && _stats.waiting > 0 && Clock::now() >= _sendAt;
        if (stopping && _writerDone && (!due || Aborting())) {
            break;
        }
        if (due && !Aborting()) {
            lock.unlock();
            DeliverBatch();
            lock.lock();
            _changed.notify_all();
            continue;
        }
        auto woken = [this] { return _senderPoked || _writerDone; };
        const Clock::time_point look = Clock::now() + _options.otherCopiesPoll;
        if (stopping) {
            _senderWake.wait(lock, woken);
        } else if (mine && _stats.waiting > 0) {
            _senderWake.wait_until(lock, shared ? std::min(_sendAt, look) : _sendAt, woken);
        } else if (shared) {
            _senderWake.wait_until(lock, look, woken);
        } else {
            _senderWake.wait(lock, woken);
        }
    }
}

bool DurableAnalyticsClient::MaySend() {
    return _sendLock->Held() || _sendLock->Renew();
}

void DurableAnalyticsClient::LookAtOtherCopies() {
    size_t waiting = 0;
    {
        std::lock_guard queueLock(_queueMutex);
        _queue->Refresh();
        waiting = _queue->Count();
    }
    std::lock_guard lock(_mutex);
    _stats.waiting = waiting;
}

void DurableAnalyticsClient::DeliverBatch() {
    std::vector<AnalyticsRecord> batch;
    {
        std::lock_guard queueLock(_queueMutex);
        TakeGeneration();
        batch = _queue->Oldest(_batchLimit, _refusedAlone);
    }
    if (batch.empty()) {
        // Everything left was refused alone: the records may be fine and the collector not.
        _refusedAlone.clear();
        _sendAt = NextTry();
        return;
    }
    const CurlLogSender::Result result = _sender->Post(
        _options.endpoint, otlp::EncodeLogs(batch, _installId), [this] { return Patience(); });

    uint64_t delivered = 0;
    uint64_t givenUp = 0;
    bool failed = false;
    std::optional<size_t> waiting;
    switch (result.kind) {
        case CurlLogSender::Result::Kind::kAccepted: {
            std::vector<int64_t> done;
            for (const AnalyticsRecord& record : batch) {
                done.push_back(record.seq);
            }
            // The collector took these, so the ones it refused alone were at fault.
            done.insert(done.end(), _refusedAlone.begin(), _refusedAlone.end());
            {
                std::lock_guard queueLock(_queueMutex);
                // On failure, or in a file the queue moved to meanwhile, whose seqs are other
                // records', they go again: a duplicate, never a loss.
                if (_queue->Generation() == _seqGeneration) {
                    _queue->Remove(done);
                }
                waiting = _queue->Count();
            }
            delivered = batch.size();
            givenUp = _refusedAlone.size();
            // Named once, at quit: a collector that refuses part of every batch would
            // otherwise add a line per post.
            _refusedMalformed +=
                givenUp + static_cast<uint64_t>(std::max<int64_t>(result.rejectedRecords, 0));
            _refusedAlone.clear();
            _batchLimit = _options.batchSize;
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
                _batchLimit = _options.batchSize;
                failed = true;
                _sendAt = NextTry();
            }
            break;
        case CurlLogSender::Result::Kind::kRetry:
            failed = true;
            _sendAt = NextTry(result.retryAfter);
            break;
        case CurlLogSender::Result::Kind::kAborted:
            return;
    }
    std::lock_guard lock(_mutex);
    ++_stats.posts;
    _stats.delivered += delivered;
    _stats.givenUp += givenUp;
    _stats.failures += failed ? 1 : 0;
    if (waiting) {
        _stats.waiting = *waiting;
    }
}

}  // namespace host
