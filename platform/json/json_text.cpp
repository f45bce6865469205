#include "platform/json/json_text.h"

#include <exception>
#include <memory>

namespace vq::json {

bool parse_text(std::string_view text, Json::Value* out) {
  Json::CharReaderBuilder reader;
  reader["collectComments"] = false;
  return parse_text(text, reader, out);
}

bool parse_text(std::string_view text, const Json::CharReaderBuilder& reader, Json::Value* out) {
  Json::Value parsed;
  bool ok = false;
  try {
    const std::unique_ptr<Json::CharReader> parser(reader.newCharReader());
    ok = parser->parse(text.data(), text.data() + text.size(), &parsed, nullptr);
  } catch (const std::exception&) {
    ok = false;
  }
  *out = ok ? std::move(parsed) : Json::Value();
  return ok;
}

}  // namespace vq::json
