#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/analytics/AnalyticsRecord.h"

// The OpenTelemetry logs format (OTLP/HTTP with JSON bodies) the collector takes.
namespace host::otlp {

// A request body of one batch: the records in order, grouped by game version (a resource
// attribute), each a log record whose attributes are its id, session, event name and the
// event's arguments in order.
std::string EncodeLogs(const std::vector<AnalyticsRecord>& records, std::string_view installId);

// The event's arguments as OTLP attributes, the form the queue keeps them in.
std::string EncodeArguments(const std::vector<AnalyticsArgument>& arguments);
// Null when the text is not such a list (a file changed by something else).
std::optional<std::vector<AnalyticsArgument>> DecodeArguments(std::string_view text);

// How many records an accepting answer says it rejected (its partial success); 0 when the
// body says nothing readable about it.
int64_t RejectedLogRecords(std::string_view responseBody);

}  // namespace host::otlp
