#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/analytics/AnalyticsRecord.h"

namespace host {

// Hands records from the game thread to a background thread without a lock, so the game thread
// never waits for one the background holds (and the background may be swapped out holding it).
// Push never blocks; TakeAll returns everything pushed so far, in push order. Wait sleeps until a
// Push or a Wake after the given count.
class RecordHandoff {
public:
    RecordHandoff() = default;
    ~RecordHandoff();
    RecordHandoff(const RecordHandoff&) = delete;
    RecordHandoff& operator=(const RecordHandoff&) = delete;

    void Push(AnalyticsRecord record);
    std::vector<AnalyticsRecord> TakeAll();

    // How many pushes and wakes there have been; read before TakeAll, then Wait on it.
    uint32_t Signals() const { return _signals.load(std::memory_order_acquire); }
    void Wait(uint32_t seen) const { _signals.wait(seen, std::memory_order_acquire); }
    void Wake();

private:
    struct Node {
        AnalyticsRecord record;
        Node* next = nullptr;  // owned: freed by TakeAll or the destructor
    };

    static std::vector<AnalyticsRecord> Unlink(Node* head);

    std::atomic<Node*> _head{nullptr};  // newest first
    std::atomic<uint32_t> _signals{0};
};

}  // namespace host
