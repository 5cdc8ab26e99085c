#pragma once

#include <string_view>
#include <vector>

#include "host/analytics/AnalyticsClient.h"
#include "host/analytics/AnalyticsEvent.h"

namespace host {

// Keeps every report with its arguments, in the order they came; for tests.
class RecordingAnalyticsClient final : public AnalyticsClient {
public:
    void GameStarted(std::string_view level) override;
    void GameFinished(std::string_view level, bool completed, float score) override;

    const std::vector<AnalyticsEvent>& Events() const { return _events; }
    void Clear() { _events.clear(); }

private:
    std::vector<AnalyticsEvent> _events;
};

}  // namespace host
