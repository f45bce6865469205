// Small text routines of the browser host. Any thread; no state.
#pragma once

#include <string>
#include <string_view>

namespace pagehost {

// Without the white space (space, tab, line feed, vertical tab, form feed,
// carriage return) at both ends.
std::u16string_view TrimWhiteSpace(std::u16string_view text);
// Without the spaces (U+0020 only) at both ends.
std::u16string_view TrimSpaces(std::u16string_view text);
// The leading decimal integer (an optional sign, then digits; 0 when there
// is none), saturated at the int range, as the C runtime's _wtoi reads it
// after leading white space.
int ReadLeadingInt(std::u16string_view text);

}  // namespace pagehost
