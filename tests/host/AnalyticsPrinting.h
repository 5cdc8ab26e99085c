// Readable gtest output for analytics events.
#pragma once

#include <ostream>
#include <variant>

#include "host/analytics/AnalyticsEvent.h"

namespace host {

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of
// AnalyticsEvent.
inline void PrintTo(const AnalyticsEvent& event, std::ostream* os) {
    *os << event.name << "(";
    const char* separator = "";
    for (const AnalyticsArgument& argument : event.arguments) {
        *os << separator << argument.key << "=";
        // The generic lambda requires each alternative of the variant to be streamable.
        std::visit([os](const auto& v) { *os << v; }, argument.value);
        separator = ", ";
    }
    *os << ")";
}

}  // namespace host
