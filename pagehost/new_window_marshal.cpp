#include "pagehost/new_window_marshal.h"

#include <json/json.h>

#include "platform/base64/base64.h"
#include "platform/json/json_text.h"
#include "platform/text/utf.h"

namespace {

bool IsBase64Character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
}

void ReadNumber(const Json::Value& object, const char* key, uint64_t* out) {
  const Json::Value& value = object[key];
  if (value.isUInt64())
    *out = value.asUInt64();
  else if (value.isInt64())
    *out = static_cast<uint64_t>(value.asInt64());
}

std::u16string DecodeAddress(const std::string& encoded) {
  std::optional<std::vector<uint8_t>> bytes = Base64Decode(encoded);
  if (!bytes)
    return {};
  std::u16string address = vq::text::from_utf8(reinterpret_cast<const char*>(bytes->data()));
  if (!address.empty() && address.front() == u'\xFEFF')
    address.erase(0, 1);
  return address;
}

}  // namespace

CWebNewWindowMarshalData::CWebNewWindowMarshalData(std::u16string_view text) {
  const std::string utf8 = vq::text::to_utf8(text);
  Json::Value root;
  if (!vq::json::parse_text(utf8, &root) || !root.isObject())
    return;
  if (root["url"].isString())
    url = DecodeAddress(root["url"].asString());
  ReadNumber(root, "event", &event);
  if (root["event_name"].isString())
    event_name = vq::text::from_utf8(root["event_name"].asString());
  ReadNumber(root, "processid", &process_id);
  ReadNumber(root, "data", &data);
  ReadNumber(root, "size", &size);
}

std::u16string NewWindowAddressFromText(std::u16string_view text) {
  CWebNewWindowMarshalData record(text);
  if (record.data != 0 && record.size != 0)
    return record.url;
  return std::u16string(text);
}

std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0)
    return std::nullopt;
  for (char c : text) {
    if (!IsBase64Character(c))
      return std::nullopt;
  }
  std::optional<std::vector<uint8_t>> bytes = vq::platform::base64_decode(text);
  if (bytes)
    bytes->push_back(0);
  return bytes;
}
