// Percent-decoding, the one rule for every reader of escaped text (URLs,
// file URIs, the maker's unescape routine):
//
//   "%" and two hex digits    the byte they name, "%00" a zero byte too
//   "+"                        a plus (no reader here decodes form data)
//   "%" without two hex digits stays as written, and the text is marked
//                              as not well formed
//
// A reader that must refuse a malformed text (a file URI) looks at
// `well_formed`; one that keeps what it cannot read takes `bytes` alone.
// Whether a zero byte is acceptable is the reader's own rule: a path, for
// one, can never hold it. Stateless; any thread.
#pragma once

#include <string>
#include <string_view>

namespace vq::text {

struct PercentDecoded {
  std::string bytes;
  // False when some "%" lacked its two hex digits.
  bool well_formed = true;
};

PercentDecoded percent_decode(std::string_view text);

}  // namespace vq::text
