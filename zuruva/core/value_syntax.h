// The value syntaxes that attribute parsers across the framework share:
// integers, floats, sizes, rectangles, key='value' lists and dash styles.
// A null value reads as zero (or an empty record).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "zuruva/core/basics.h"

namespace zuruva {

// Base-10 like the C runtime's wcstol / wcstoul with 32-bit long: leading
// blanks skipped, optional sign, stop at the first non-digit, clamped on
// overflow; no digits reads 0. `end` (may be null) receives where reading
// stopped (the start when nothing was read).
int StrToInt(const char16_t* text, const char16_t** end = nullptr);
uint32_t StrToUInt(const char16_t* text);
float StrToFloat(const char16_t* text);

// Two integers with exactly one separator character skipped between them.
Size ParseSize(const char16_t* text);
// Four integers, one separator character after each of the first three;
// numbers missing at the end read 0.
Rect ParseRect(const char16_t* text);

// key='value' pairs, each closing quote followed by one space to go on; an
// empty value is skipped; a missing "=", opening quote or closing quote
// stops, keeping the pairs read so far.
using AttributeCallback = std::function<void(const std::u16string& key, const std::u16string& value)>;
void ParseAttributeList(const char16_t* text, const AttributeCallback& callback);

// The control state (0 normal, 1 hot, 2 pushed, 3 disabled) that an
// attribute name "<prefix><state><suffix>" names, such as "hotimage" or
// "thumbpushedcolor"; -1 for any other name.
int StateOfAttribute(std::u16string_view name, std::u16string_view prefix, std::u16string_view suffix);

struct DashStyle {
  int style = 0;  // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 custom
  std::vector<float> values;
  std::u16string text;
};
// "style" (integer) and "values" (comma list of floats; an empty piece is 0).
DashStyle ParseDashStyle(const char16_t* text);

// Splits at each occurrence of `delimiter` (matched as plain text; the
// framework only ever splits at ","): every piece before a match, even
// empty, and the rest when it is not empty. False, `out` unchanged, for an
// empty text or delimiter.
bool RegexSplit(std::u16string_view text, std::u16string_view delimiter, std::vector<std::u16string>& out);

}  // namespace zuruva
