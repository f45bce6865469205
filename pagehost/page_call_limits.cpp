#include "pagehost/page_call_limits.h"

#include <json/writer.h>

#include "platform/json/json_text.h"
#include "platform/text/utf.h"

namespace {

std::string CompactJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

}  // namespace

std::u16string PageCallCallbackName(const std::u16string& arguments) {
  Json::Value array;
  Json::Value object;
  if (!vq::json::parse_text(vq::text::to_utf8(arguments), &array) || !array.isArray() || array.size() < 2 ||
      !array[1].isString() || !vq::json::parse_text(array[1].asString(), &object) || !object.isObject())
    return {};
  const Json::Value& name = object["callbackName"];
  if (name.isString())
    return vq::text::from_utf8(name.asString());
  if (name.isNumeric())
    return vq::text::from_utf8(CompactJson(name));
  return {};
}

std::u16string PageCallRefusalScript(const std::u16string& callback, const char* reason) {
  if (callback.empty() || callback.size() > kMaxPageCallKeyUnits)
    return {};
  Json::Value answer(Json::objectValue);
  answer["code"] = 1;
  answer["msg"] = reason;
  return callback + u"(" + vq::text::from_utf8(CompactJson(answer)) + u")";
}
