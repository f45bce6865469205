#include "telemetry/event_json.h"

#include "platform/json/json_text.h"
#include "platform/text/utf.h"

namespace vq::telemetry {

std::optional<Json::Value> ParseEvent(std::u16string_view text) {
  Json::Value value;
  if (!json::parse_text(text::to_utf8(text), &value))
    return std::nullopt;
  return value;
}

std::u16string TextMember(const Json::Value& object, const char* name) {
  if (!object.isObject())
    return {};
  const Json::Value& member = object[name];
  return member.isString() ? text::from_utf8(member.asString()) : std::u16string();
}

std::u16string WriteOneLine(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return text::from_utf8(Json::writeString(builder, value));
}

std::u16string WriteStyled(const Json::Value& value) { return text::from_utf8(value.toStyledString()); }

}  // namespace vq::telemetry
