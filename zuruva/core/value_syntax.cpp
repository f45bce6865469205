#include "zuruva/core/value_syntax.h"

#include <charconv>
#include <limits>

#include "platform/text/utf.h"

namespace zuruva {
namespace {

// The C runtime's wide isspace for the characters skins contain.
bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Reads an optional sign and decimal digits; the magnitude saturates.
struct Number {
  bool negative = false;
  uint64_t magnitude = 0;
  bool any_digit = false;
  const char16_t* end = nullptr;
};

Number ReadNumber(const char16_t* text) {
  Number n;
  const char16_t* p = text;
  while (IsBlank(*p))
    ++p;
  if (*p == u'+' || *p == u'-')
    n.negative = *p++ == u'-';
  constexpr uint64_t kCap = uint64_t{1} << 40;
  while (*p >= u'0' && *p <= u'9') {
    n.magnitude = std::min<uint64_t>(n.magnitude * 10 + static_cast<uint64_t>(*p - u'0'), kCap);
    n.any_digit = true;
    ++p;
  }
  n.end = n.any_digit ? p : text;
  return n;
}

// Skips exactly one character unless the text has ended.
const char16_t* SkipOne(const char16_t* p) { return *p != 0 ? p + 1 : p; }

}  // namespace

int StrToInt(const char16_t* text, const char16_t** end) {
  if (text == nullptr) {
    if (end != nullptr)
      *end = nullptr;
    return 0;
  }
  const Number n = ReadNumber(text);
  if (end != nullptr)
    *end = n.end;
  if (n.negative)
    return n.magnitude >= uint64_t{1} << 31 ? std::numeric_limits<int>::min() : -static_cast<int>(n.magnitude);
  return n.magnitude > static_cast<uint64_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                              : static_cast<int>(n.magnitude);
}

uint32_t StrToUInt(const char16_t* text) {
  if (text == nullptr)
    return 0;
  const Number n = ReadNumber(text);
  if (n.magnitude > std::numeric_limits<uint32_t>::max())
    return std::numeric_limits<uint32_t>::max();
  const uint32_t value = static_cast<uint32_t>(n.magnitude);
  return n.negative ? 0u - value : value;
}

float StrToFloat(const char16_t* text) {
  if (text == nullptr)
    return 0;
  while (IsBlank(*text))
    ++text;
  std::string ascii;
  for (const char16_t* p = text; *p != 0 && *p < 0x80 && ascii.size() < 64; ++p)
    ascii.push_back(static_cast<char>(*p));
  const char* first = ascii.c_str();
  if (*first == '+')
    ++first;
  float value = 0;
  const auto [ptr, ec] = std::from_chars(first, ascii.c_str() + ascii.size(), value);
  (void)ptr;
  return ec == std::errc() ? value : 0.0f;
}

Size ParseSize(const char16_t* text) {
  if (text == nullptr)
    return Size{};
  const char16_t* p = nullptr;
  Size size;
  size.cx = StrToInt(text, &p);
  size.cy = StrToInt(SkipOne(p));
  return size;
}

Rect ParseRect(const char16_t* text) {
  if (text == nullptr)
    return Rect{};
  int values[4] = {};
  const char16_t* p = text;
  for (int i = 0; i < 4; ++i) {
    const char16_t* end = nullptr;
    values[i] = StrToInt(p, &end);
    p = i < 3 ? SkipOne(end) : end;
  }
  return Rect{values[0], values[1], values[2], values[3]};
}

void ParseAttributeList(const char16_t* text, const AttributeCallback& callback) {
  if (text == nullptr)
    return;
  const char16_t* p = text;
  while (true) {
    while (*p != 0 && *p <= 32)
      ++p;
    const char16_t* key_start = p;
    while (*p > 32 && *p != u'=')
      ++p;
    const std::u16string key(key_start, p);
    while (*p != 0 && *p <= 32)
      ++p;
    if (*p != u'=')
      return;
    ++p;
    while (*p != 0 && *p <= 32)
      ++p;
    if (*p != u'\'')
      return;
    const char16_t* value_start = ++p;
    while (*p != 0 && *p != u'\'')
      ++p;
    if (*p != u'\'')
      return;
    const std::u16string value(value_start, p);
    ++p;
    if (!value.empty())
      callback(key, value);
    if (*p != u' ' || p[1] == 0)
      return;
    ++p;
  }
}

DashStyle ParseDashStyle(const char16_t* text) {
  DashStyle dash;
  if (text == nullptr)
    return dash;
  dash.text = text;
  ParseAttributeList(text, [&dash](const std::u16string& key, const std::u16string& value) {
    if (key == u"style") {
      dash.style = StrToInt(value.c_str());
    } else if (key == u"values") {
      std::vector<std::u16string> pieces;
      RegexSplit(value, u",", pieces);
      for (const std::u16string& piece : pieces)
        dash.values.push_back(StrToFloat(piece.c_str()));
    }
  });
  return dash;
}

bool RegexSplit(std::u16string_view text, std::u16string_view delimiter, std::vector<std::u16string>& out) {
  if (text.empty() || delimiter.empty())
    return false;
  out.clear();
  size_t start = 0;
  for (size_t at = text.find(delimiter); at != std::u16string_view::npos; at = text.find(delimiter, start)) {
    out.emplace_back(text.substr(start, at - start));
    start = at + delimiter.size();
  }
  if (start < text.size())
    out.emplace_back(text.substr(start));
  return true;
}

int StateOfAttribute(std::u16string_view name, std::u16string_view prefix, std::u16string_view suffix) {
  static constexpr std::u16string_view kStates[] = {u"normal", u"hot", u"pushed", u"disabled"};
  if (name.size() <= prefix.size() + suffix.size() || name.substr(0, prefix.size()) != prefix ||
      name.substr(name.size() - suffix.size()) != suffix)
    return -1;
  const std::u16string_view state = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  for (int i = 0; i < 4; ++i) {
    if (kStates[i] == state)
      return i;
  }
  return -1;
}

}  // namespace zuruva
