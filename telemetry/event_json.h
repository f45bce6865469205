// The few JSON operations on event texts: events arrive as UTF-16 JSON and
// go out as UTF-8; jsoncpp works on UTF-8. Parsing never throws; any thread.
#pragma once

#include <json/json.h>

#include <optional>
#include <string>
#include <string_view>

namespace vq::telemetry {

// The parsed text (jsoncpp's default reader settings); none when it does not
// parse.
std::optional<Json::Value> ParseEvent(std::u16string_view text);
// A string member as UTF-16; empty when it is missing or not a string, or
// when `object` is not an object.
std::u16string TextMember(const Json::Value& object, const char* name);
// One line, no indentation.
std::u16string WriteOneLine(const Json::Value& value);
// jsoncpp's styled text.
std::u16string WriteStyled(const Json::Value& value);

}  // namespace vq::telemetry
