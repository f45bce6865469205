#include "common/json_utils.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "common/text_utils.h"
#include "platform/json/json_text.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"

namespace {

// strtol of a 32-bit long: saturates at the int range.
int StrToLong32(const char* text) {
  long long value = std::strtoll(text, nullptr, 10);
  if (value > INT_MAX)
    return INT_MAX;
  if (value < INT_MIN)
    return INT_MIN;
  return static_cast<int>(value);
}

// strtoul of a 32-bit unsigned long: a magnitude beyond 32 bits saturates,
// a leading minus negates the magnitude modulo 2^32.
unsigned int StrToULong32(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
    ++text;
  bool negative = *text == '-';
  if (*text == '-' || *text == '+')
    ++text;
  if (*text < '0' || *text > '9')
    return 0;
  errno = 0;
  unsigned long long magnitude = std::strtoull(text, nullptr, 10);
  if (errno == ERANGE || magnitude > UINT_MAX)
    return UINT_MAX;
  return negative ? static_cast<unsigned int>(0u - magnitude) : static_cast<unsigned int>(magnitude);
}

// The narrow text of a number, or false for other types.
bool NumberText(const Json::Value& value, std::string& out) {
  if (value.isIntegral()) {
    if (!value.isUInt())
      return false;  // negative, or beyond 32 bits
    out = vq::text::nformat("%lu", value.asUInt());
    return true;
  }
  if (value.isDouble()) {
    out = vq::text::nformat("%f", value.asDouble());
    return true;
  }
  return false;
}

}  // namespace

bool JsonSetCString(Json::Value& value, const std::u16string& text) {
  value = WideToUtf8(text);
  return true;
}

bool JsonSetWString(Json::Value& value, const char16_t* text) {
  value = WideToUtf8(text);
  return true;
}

bool JsonSetWBuffer(Json::Value& value, const char16_t* text) { return JsonSetWString(value, text); }

bool JsonSetInt(Json::Value& value, int number) {
  value = number;
  return true;
}

bool JsonSetUInt(Json::Value& value, unsigned int number) {
  value = number;
  return true;
}

bool JsonSetUInt64(Json::Value& value, uint64_t number) {
  value = vq::text::nformat("%I64u", number);
  return true;
}

bool JsonGetInt(const Json::Value& value, int& out) {
  try {
    if (value.isIntegral()) {
      if (!value.isInt())
        return false;
      out = value.asInt();
      return true;
    }
    if (value.isString()) {
      out = StrToLong32(value.asCString());
      return true;
    }
  } catch (const std::exception&) {
  }
  return false;
}

bool JsonGetUInt(const Json::Value& value, unsigned int& out) {
  try {
    if (value.isIntegral()) {
      if (!value.isUInt())
        return false;
      out = value.asUInt();
      return true;
    }
    if (value.isString()) {
      out = StrToULong32(value.asCString());
      return true;
    }
  } catch (const std::exception&) {
  }
  return false;
}

bool JsonGetString(const Json::Value& value, std::u16string& out) {
  try {
    if (value.isString()) {
      out = Utf8ToWide(value.asString());
      return true;
    }
    std::string number;
    if (!NumberText(value, number))
      return false;
    out = vq::text::widen_ascii(number);
    return true;
  } catch (const std::exception&) {
  }
  return false;
}

bool JsonGetStringA(const Json::Value& value, std::string& out, bool to_ansi) {
  try {
    if (value.isString()) {
      out = to_ansi ? Utf8ToAnsi(value.asCString()) : value.asString();
      return true;
    }
    return NumberText(value, out);
  } catch (const std::exception&) {
  }
  return false;
}

bool JsonGetUInt64(const Json::Value& value, uint64_t& out) {
  try {
    if (value.isObject()) {
      unsigned int high = 0, low = 0;
      if (!JsonGetUInt(value["high"], high))
        high = 0;
      if (!JsonGetUInt(value["low"], low))
        low = 0;
      out = uint64_t(high) << 32 | low;
      return true;
    }
    if (value.isString()) {
      out = std::strtoull(Utf8ToAnsi(value.asCString()).c_str(), nullptr, 10);
      return true;
    }
    if (value.isIntegral()) {
      if (!value.isUInt64())
        return false;  // negative
      out = value.asUInt64();
      return true;
    }
  } catch (const std::exception&) {
  }
  return false;
}

bool JsonGetBool(const Json::Value& value, bool& out) {
  try {
    if (value.isBool()) {
      out = value.asBool();
      return true;
    }
    if (value.isIntegral()) {
      out = value.isUInt64() ? value.asUInt64() != 0 : value.asInt64() != 0;
      return true;
    }
    if (value.isString()) {
      const std::string text = value.asString();
      if (text.empty() || vq::text::equals_ignore_ascii_case(text, "false") || text == "0") {
        out = false;
        return true;
      }
      if (vq::text::equals_ignore_ascii_case(text, "true") || std::strtol(text.c_str(), nullptr, 10) != 0) {
        out = true;
        return true;
      }
    }
  } catch (const std::exception&) {
  }
  return false;
}

bool JsonParseText(const char* text, Json::Value& out) {
  out = Json::Value();
  return text && JsonParseBuffer(text, std::strlen(text), out);
}

bool JsonParseBuffer(const char* data, size_t length, Json::Value& out) {
  out = Json::Value();
  if (!data || length == 0)
    return false;
  return vq::json::parse_text(std::string_view(data, length), &out);
}

bool JsonWriteText(const Json::Value& value, std::string& out) {
  Json::FastWriter writer;
  out = writer.write(value);
  return true;
}
