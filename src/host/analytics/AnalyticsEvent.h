#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace host {

// One argument of a report, named so a collector can tell them apart.
struct AnalyticsArgument {
    std::string key;
    std::variant<std::string, bool, float> value;

    friend bool operator==(const AnalyticsArgument&, const AnalyticsArgument&) = default;
};

// One report as the game made it: the event's name and its arguments in order. Both analytics
// clients build them here, so the names and the order are written once.
struct AnalyticsEvent {
    std::string name;
    std::vector<AnalyticsArgument> arguments;

    static AnalyticsEvent GameStarted(std::string_view level);
    static AnalyticsEvent GameFinished(std::string_view level, bool completed, float score);

    friend bool operator==(const AnalyticsEvent&, const AnalyticsEvent&) = default;
};

}  // namespace host
