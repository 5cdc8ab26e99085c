#pragma once

#include <cstdint>
#include <string>

#include "host/analytics/AnalyticsEvent.h"

namespace host {

// One report as it waits in the queue and goes to the collector.
struct AnalyticsRecord {
    int64_t seq = 0;             // queue order, given by the queue
    std::string id;              // unique, so a collector can drop a record that came twice
    int64_t timeUnixNano = 0;    // when the game made the report, UTC
    std::string sessionId;       // one per run of the program
    std::string version;         // the game's version that made it
    int64_t droppedRecords = 0;  // how many records the queue had dropped when this one came
    AnalyticsEvent event;
};

// 128 random bits written as a version-4 UUID, from the system's random source.
std::string RandomId();

}  // namespace host
