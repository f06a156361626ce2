// The JSON side of the telemetry emitter: the POST body and the retry queue file.
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

#include "core/PrivateFiles.h"
#include "core/TelemetryEmitter.h"

namespace velk {

namespace {

using nlohmann::json;

json EventToJson(const TelemetryEvent& event) {
    json object = json::object();  // std::map keeps the members in the documented order
    object["at"] = event.at;
    object["durationMs"] = event.durationMs;
    object["meta"] = event.meta.empty() ? json(nullptr) : json(event.meta);
    object["name"] = event.name;
    object["sessionId"] = event.sessionId;
    object["type"] = event.type;
    return object;
}

// Serves both the POST body and the queue file, so an event has the same form in each.
json EventsToJson(const std::vector<TelemetryEvent>& events) {
    json array = json::array();
    for (const auto& event : events) array.push_back(EventToJson(event));
    return array;
}

// Outside text may hold invalid UTF-8; it is written as U+FFFD instead of throwing.
std::string Dump(const json& value, int indent) {
    return value.dump(indent, ' ', false, json::error_handler_t::replace);
}

// A missing key counts as success and leaves out untouched, so the caller's preset value stands.
// Only a value of the wrong type fails.
bool ReadString(const json& object, const char* key, std::string& out) {
    const auto it = object.find(key);
    if (it == object.end()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

bool ReadInt64(const json& object, const char* key, std::int64_t& out) {
    const auto it = object.find(key);
    if (it == object.end()) return true;
    // The parser stores non-negative integers as unsigned, so they are handled here.
    // 9223372036854775808, one above the int64 maximum, is refused instead of turning negative in
    // the cast.
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return false;
        }
        out = static_cast<std::int64_t>(value);
        return true;
    }
    // Negative integers get this far and are read below; a fraction such as 1.5, or a string, is
    // refused.
    if (!it->is_number_integer()) return false;
    out = it->get<std::int64_t>();
    return true;
}

bool ReadMeta(const json& object, std::map<std::string, std::string>& out) {
    const auto it = object.find("meta");
    // null is what an empty map is written as, so it reads back as an empty map.
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_object()) return false;
    for (const auto& [key, value] : it->items()) {
        // One value that is not a string fails the whole event; entries already copied to out go
        // with the event that EventFromJson discards.
        if (!value.is_string()) return false;
        out.emplace(key, value.get<std::string>());
    }
    return true;
}

std::optional<TelemetryEvent> EventFromJson(const json& object) {
    if (!object.is_object()) return std::nullopt;
    TelemetryEvent event;
    // Preset for an element without a "type" key, as ReadString leaves it alone then.
    event.type = "event";
    if (!ReadString(object, "type", event.type) || !ReadString(object, "name", event.name) ||
        !ReadInt64(object, "at", event.at) || !ReadInt64(object, "durationMs", event.durationMs) ||
        !ReadString(object, "sessionId", event.sessionId) || !ReadMeta(object, event.meta)) {
        return std::nullopt;
    }
    return event;
}

}  // namespace

std::string TelemetryEmitter::SerializeBatch(const std::vector<TelemetryEvent>& events) {
    // The inner braces hold a string and a value, which the library reads as an object member.
    // Indent -1 puts everything on one line.
    return Dump(json{{"events", EventsToJson(events)}}, -1);
}

// A missing, unreadable or malformed file gives an empty list, the same as a file with no events,
// so FlushBatch goes on with just its new batch.
std::vector<TelemetryEvent> TelemetryEmitter::LoadQueue(const std::filesystem::path& queuePath) {
    std::error_code ec;
    if (queuePath.empty() || !std::filesystem::exists(queuePath, ec)) return {};
    std::ifstream in(queuePath, std::ios::binary);
    if (!in) return {};
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return {};
    // With exceptions switched off, broken or empty text parses to a discarded value, which is not
    // an array and so ends at the next check.
    const json document = json::parse(text, nullptr, false);
    if (!document.is_array()) return {};
    std::vector<TelemetryEvent> events;
    events.reserve(document.size());
    for (const auto& element : document) {
        auto event = EventFromJson(element);
        if (!event) return {};  // one bad element makes the whole file unreadable
        events.push_back(std::move(*event));
    }
    return events;
}

bool TelemetryEmitter::SaveQueue(const std::filesystem::path& queuePath,
                                 const std::vector<TelemetryEvent>& events) {
    // Without a path nothing can be kept, and false tells FlushBatch that no event was stored.
    if (queuePath.empty()) return false;
    std::error_code ec;
    if (events.empty()) {
        // Removing a file that is already gone sets no error, so it counts as success.
        std::filesystem::remove(queuePath, ec);
        return !ec;
    }
    const auto folder = queuePath.parent_path();
    // A bare file name has no parent path and needs no folder made; CreatePrivateDirectories would
    // reject the empty path. Otherwise the folder has to exist before the write below.
    if (!folder.empty() && !CreatePrivateDirectories(folder, ec)) return false;
    return WritePrivateFileAtomically(queuePath, Dump(EventsToJson(events), 2), ec);
}

}  // namespace velk
