#include "telemetry/event_json.h"

#include <memory>

#include "platform/text/utf.h"

namespace vq::telemetry {

std::optional<Json::Value> ParseEvent(std::u16string_view text) {
  const std::string utf8 = text::to_utf8(text);
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  try {
    if (!reader->parse(utf8.data(), utf8.data() + utf8.size(), &value, &errors))
      return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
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
