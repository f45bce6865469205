// The cookie texts of the IPC boundary: the input read as UTF-16 (a byte
// pair each) and as one unit a byte, taken as a cookie line and as a
// cookie set. Writing what was read and reading it again settles after one
// round: a set that went through the wire once crosses it again unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pagehost/cookie_text.h"

namespace {

using CookieHelper::CookieItem;
using CookieHelper::CookieSet;

template <class Parsed>
std::u16string rewritten(const std::u16string& text) {
  Parsed parsed;
  if (!parsed.Parse(text))
    abort();
  return parsed.Write();
}

template <class Parsed>
void check(const std::u16string& text) {
  const std::u16string once = rewritten<Parsed>(rewritten<Parsed>(text));
  if (rewritten<Parsed>(once) != once)
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string wide;
  for (size_t i = 0; i + 1 < size; i += 2)
    wide += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  std::u16string narrow(data, data + size);
  for (const std::u16string* text : {&wide, &narrow}) {
    check<CookieItem>(*text);
    check<CookieSet>(*text);
  }
  return 0;
}
