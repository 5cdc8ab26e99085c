#include "host/analytics/AnalyticsClient.h"

#include <atomic>

namespace host {

namespace {

class DiscardingClient final : public AnalyticsClient {
public:
    void GameStarted(std::string_view) override {}
    void GameFinished(std::string_view, bool, float) override {}
};

std::atomic<AnalyticsClient*> g_current{nullptr};

// Function-local so it exists before any static initialiser asks for it.
AnalyticsClient& Fallback() {
    static DiscardingClient fallback;
    return fallback;
}

}  // namespace

AnalyticsClient& AnalyticsClient::Current() {
    AnalyticsClient* client = g_current.load(std::memory_order_acquire);
    return client != nullptr ? *client : Fallback();
}

void AnalyticsClient::SetCurrent(AnalyticsClient* client) {
    g_current.store(client, std::memory_order_release);
}

}  // namespace host
