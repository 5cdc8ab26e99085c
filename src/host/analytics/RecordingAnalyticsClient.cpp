/*
 * Turns each call into an AnalyticsEvent value and appends it, so a test can compare whole calls
 * afterwards.
 */
#include "host/analytics/RecordingAnalyticsClient.h"

namespace host {

void RecordingAnalyticsClient::GameStarted(std::string_view level) {
    _events.push_back(AnalyticsEvent::GameStarted(level));
}

void RecordingAnalyticsClient::GameFinished(std::string_view level, bool completed, float score) {
    _events.push_back(AnalyticsEvent::GameFinished(level, completed, score));
}

}  // namespace host
