/*
 * Turns analytics records into OTLP JSON and reads back the two pieces of JSON the host needs:
 * stored event arguments and a collector's count of rejected records. EncodeLogs nests its output
 * as resource, scope, then log records, building each level from small helpers that return JSON
 * fragments. Event arguments take the same form in a request as in EncodeArguments, because both
 * go through ArgumentsJson, and DecodeArguments undoes that form. Malformed input is reported
 * through return values, not parse exceptions. Nothing here keeps state between calls.
 */
#include "host/analytics/OtlpLogs.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <variant>

namespace host::otlp {

namespace {

using nlohmann::json;

// The double braces matter: a list holding one key and value pair becomes a JSON object, here
// {"stringValue": "..."}.
json StringValue(std::string_view text) {
    return {{"stringValue", text}};
}

json Attribute(std::string_view key, json value) {
    return {{"key", key}, {"value", std::move(value)}};
}

// 64-bit integers travel as decimal strings in OTLP's JSON, as in every protobuf JSON mapping.
json IntValue(int64_t value) {
    return {{"intValue", std::to_string(value)}};
}

json AnyValue(const AnalyticsArgument& argument) {
    return std::visit(
        [](const auto& v) -> json {
            using T = std::decay_t<decltype(v)>;
            // The type is picked at compile time. Bool needs its own branch, since the last one
            // would turn true into 1.0 and DecodeArguments would then read back a number.
            if constexpr (std::is_same_v<T, std::string>) {
                return StringValue(v);
            } else if constexpr (std::is_same_v<T, bool>) {
                return {{"boolValue", v}};
            } else {
                return {{"doubleValue", static_cast<double>(v)}};
            }
        },
        argument.value);
}

json ArgumentsJson(const std::vector<AnalyticsArgument>& arguments) {
    // Starts as an explicit array so that no arguments gives [] and not null, which
    // DecodeArguments would reject.
    json list = json::array();
    for (const AnalyticsArgument& argument : arguments) {
        list.push_back(Attribute(argument.key, AnyValue(argument)));
    }
    return list;
}

json LogRecord(const AnalyticsRecord& record) {
    json attributes = json::array({
        Attribute("event.name", StringValue(record.event.name)),
        Attribute("log.record.uid", StringValue(record.id)),
        Attribute("session.id", StringValue(record.sessionId)),
        Attribute("heapfall.dropped_records", IntValue(record.droppedRecords)),
    });
    // The temporary list lives until the loop ends, so its elements can be moved out. They follow
    // the four fixed attributes, in the event's order.
    for (json& argument : ArgumentsJson(record.event.arguments)) {
        attributes.push_back(std::move(argument));
    }
    return {{"timeUnixNano", std::to_string(record.timeUnixNano)},
            {"severityNumber", 9},  // INFO
            {"severityText", "INFO"},
            {"body", StringValue(record.event.name)},
            {"attributes", std::move(attributes)}};
}

json Resource(std::string_view version, std::string_view installId) {
    return {
        {"attributes", json::array({Attribute("service.name", StringValue("heapfall")),
                                    Attribute("service.version", StringValue(version)),
                                    Attribute("heapfall.install.id", StringValue(installId))})}};
}

}  // namespace

std::string EncodeLogs(const std::vector<AnalyticsRecord>& records, std::string_view installId) {
    json resourceLogs = json::array();
    const std::string* version = nullptr;
    json* logRecords = nullptr;
    for (const AnalyticsRecord& record : records) {
        // Records queued by an older build keep its version: a new group where it changes.
        if (version == nullptr || *version != record.version) {
            // Points into the caller's records, which outlive the loop. Only neighbours are
            // compared, so versions 1, 1, 2, 1 make three groups and the record order is kept.
            version = &record.version;
            resourceLogs.push_back(
                {{"resource", Resource(record.version, installId)},
                 {"scopeLogs", json::array({{{"scope", {{"name", "heapfall.analytics"}}},
                                             {"logRecords", json::array()}}})}});
            // Taken again after each new group, so records always go to the newest one. The first
            // record always opens a group, so this is never null below.
            logRecords = &resourceLogs.back()["scopeLogs"][0]["logRecords"];
        }
        logRecords->push_back(LogRecord(record));
    }
    // Replaces text that is not UTF-8 (a level name from a damaged file) instead of throwing.
    return json{{"resourceLogs", std::move(resourceLogs)}}.dump(-1, ' ', false,
                                                                json::error_handler_t::replace);
}

std::string EncodeArguments(const std::vector<AnalyticsArgument>& arguments) {
    return ArgumentsJson(arguments).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<std::vector<AnalyticsArgument>> DecodeArguments(std::string_view text) {
    // With exceptions off, bad text yields a discarded value, which is not an array and so ends in
    // null below.
    const json list = json::parse(text, nullptr, false);
    if (!list.is_array()) {
        return std::nullopt;
    }
    std::vector<AnalyticsArgument> arguments;
    for (const json& item : list) {
        // Each contains check must come before its lookup: reading a missing key from a const
        // object is undefined. One bad item rejects the whole list.
        if (!item.is_object() || !item.contains("key") || !item["key"].is_string() ||
            !item.contains("value") || !item["value"].is_object()) {
            return std::nullopt;
        }
        const json& value = item["value"];
        // The false is only a placeholder; each branch below replaces it or returns.
        AnalyticsArgument argument{item["key"].get<std::string>(), false};
        if (value.contains("stringValue") && value["stringValue"].is_string()) {
            argument.value = value["stringValue"].get<std::string>();
        } else if (value.contains("boolValue") && value["boolValue"].is_boolean()) {
            argument.value = value["boolValue"].get<bool>();
        } else if (value.contains("doubleValue") && value["doubleValue"].is_number()) {
            // Any JSON number passes, so a bare 3 reads as 3.0.
            argument.value = static_cast<float>(value["doubleValue"].get<double>());
        } else {
            return std::nullopt;
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

int64_t RejectedLogRecords(std::string_view responseBody) {
    const json body = json::parse(responseBody, nullptr, false);
    if (!body.is_object() || !body.contains("partialSuccess") ||
        !body["partialSuccess"].is_object()) {
        return 0;
    }
    const json& partial = body["partialSuccess"];
    if (!partial.contains("rejectedLogRecords")) {
        return 0;
    }
    const json& rejected = partial["rejectedLogRecords"];
    int64_t count = 0;
    // The count may come as a number or as a decimal string. An unsigned number too large for
    // int64_t turns negative here and ends as 0.
    if (rejected.is_number_integer()) {
        count = rejected.get<int64_t>();
    } else if (rejected.is_string()) {
        const std::string& text = rejected.get_ref<const std::string&>();
        // Without leading digits, or on overflow, count stays 0; "12x" gives 12.
        std::from_chars(text.data(), text.data() + text.size(), count);
    }
    return count > 0 ? count : 0;
}

}  // namespace host::otlp
