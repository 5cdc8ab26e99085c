/*
 * Keeps the records in a lock-free linked stack: a push links its node in at the head, and a taker
 * detaches the whole chain with one exchange and then walks it alone.
 */
#include "host/analytics/RecordHandoff.h"

#include <algorithm>
#include <utility>

namespace host {

RecordHandoff::~RecordHandoff() {
    Unlink(_head.exchange(nullptr));
}

void RecordHandoff::Push(AnalyticsRecord record) {
    auto node = std::make_unique<Node>();
    node->record = std::move(record);
    node->next = _head.load(std::memory_order_relaxed);
    // A failed exchange writes the current head into node->next, so the retry is already relinked.
    while (!_head.compare_exchange_weak(node->next, node.get(), std::memory_order_release,
                                        std::memory_order_relaxed)) {
    }
    node.release();  // the list owns it now
    Wake();
}

void RecordHandoff::Wake() {
    _signals.fetch_add(1, std::memory_order_release);
    _signals.notify_one();
}

std::vector<AnalyticsRecord> RecordHandoff::TakeAll() {
    return Unlink(_head.exchange(nullptr, std::memory_order_acquire));
}

std::vector<AnalyticsRecord> RecordHandoff::Unlink(Node* head) {
    std::vector<AnalyticsRecord> records;
    while (head != nullptr) {
        std::unique_ptr<Node> node(head);
        head = node->next;
        records.push_back(std::move(node->record));
    }
    // Pushes A, B, C unlink as C, B, A.
    std::reverse(records.begin(), records.end());
    return records;
}

}  // namespace host
