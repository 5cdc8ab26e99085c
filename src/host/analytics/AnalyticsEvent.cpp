/*
 * Builds the two reports with fixed names and argument order; the level is copied, so the event
 * may outlive the caller's view.
 */
#include "host/analytics/AnalyticsEvent.h"

namespace host {

AnalyticsEvent AnalyticsEvent::GameStarted(std::string_view level) {
    return {"game_started", {{"level", std::string(level)}}};
}

AnalyticsEvent AnalyticsEvent::GameFinished(std::string_view level, bool completed, float score) {
    return {"game_finished",
            {{"level", std::string(level)}, {"completed", completed}, {"score", score}}};
}

}  // namespace host
