/*
 * Forwards to the shared current-service slot, with a client that discards both reports as the
 * fallback; setting null brings that fallback back.
 */
#include "host/analytics/AnalyticsClient.h"

#include "host/CurrentService.h"

namespace host {

namespace {

class DiscardingClient final : public AnalyticsClient {
public:
    void GameStarted(std::string_view) override {}
    void GameFinished(std::string_view, bool, float) override {}
};

using CurrentClient = CurrentService<AnalyticsClient, DiscardingClient>;

}  // namespace

AnalyticsClient& AnalyticsClient::Current() {
    return CurrentClient::Get();
}

void AnalyticsClient::SetCurrent(AnalyticsClient* client) {
    CurrentClient::Set(client);
}

}  // namespace host
