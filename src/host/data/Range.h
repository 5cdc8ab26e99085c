#pragma once

#include <limits>
#include <string>

namespace host {

// The values a number in scene data may take: from `min` (or just above it) to `max`. A field
// registered with one is checked as it is loaded, each number of a vector on its own.
struct Range {
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();
    bool aboveMin = false;  // `min` itself is out

    static Range From(double min, double max) { return {min, max, false}; }
    static Range Above(double min, double max) { return {min, max, true}; }
    // Numbers no larger than `limit` either way.
    static Range Within(double limit) { return {-limit, limit, false}; }

    bool Holds(double value) const {
        return (aboveMin ? value > min : value >= min) && value <= max;
    }
    // What a message expects: "a number from 0 to 1", "a number above 0 and at most 1000".
    std::string Text() const;
};

}  // namespace host
