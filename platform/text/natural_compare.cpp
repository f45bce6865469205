#include "platform/text/natural_compare.h"

namespace vq::text {

char16_t fold_case(char16_t c) {
  if (c < 0x80)
    return (c >= u'A' && c <= u'Z') ? c + 0x20 : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
    return c + 0x20;
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x130)
      return u'i';
    if (c == 0x178)
      return 0xFF;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
      return (c & 1) ? c + 1 : c;  // upper case on odd code points here
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F)
      return c;
    return (c & 1) ? c : c + 1;
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2)
    return c + 0x20;
  if (c >= 0x410 && c <= 0x42F)
    return c + 0x20;
  if (c >= 0x400 && c <= 0x40F)
    return c + 0x50;
  return c;
}

char16_t upper_case(char16_t c) {
  if (c < 0x80)
    return (c >= u'a' && c <= u'z') ? c - 0x20 : c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
    return c - 0x20;
  if (c == 0xFF)
    return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F || c == 0x130 || c == 0x178)
      return c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
      return (c & 1) ? c : c - 1;  // lower case on even code points here
    return (c & 1) ? c - 1 : c;
  }
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2)
    return c - 0x20;
  if (c >= 0x430 && c <= 0x44F)
    return c - 0x20;
  if (c >= 0x450 && c <= 0x45F)
    return c - 0x50;
  return c;
}

namespace {

bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Compares the digit runs starting at a[i] and b[j] by value and moves both
// indexes past them. Values of any length compare without overflow.
int compare_numbers(std::u16string_view a, size_t& i, std::u16string_view b, size_t& j) {
  while (i < a.size() && a[i] == u'0' && i + 1 < a.size() && is_digit(a[i + 1]))
    ++i;
  while (j < b.size() && b[j] == u'0' && j + 1 < b.size() && is_digit(b[j + 1]))
    ++j;
  size_t ai = i, bj = j;
  while (i < a.size() && is_digit(a[i]))
    ++i;
  while (j < b.size() && is_digit(b[j]))
    ++j;
  size_t alen = i - ai, blen = j - bj;
  if (alen != blen)
    return alen < blen ? -1 : 1;
  for (size_t k = 0; k < alen; ++k) {
    if (a[ai + k] != b[bj + k])
      return a[ai + k] < b[bj + k] ? -1 : 1;
  }
  return 0;
}

}  // namespace

int natural_compare(std::u16string_view a, std::u16string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    // Equal units that are not digits compare equal folded too: the common
    // case of names that share a prefix costs no folding.
    if (a[i] == b[j] && !is_digit(a[i])) {
      ++i;
      ++j;
      continue;
    }
    if (is_digit(a[i]) && is_digit(b[j])) {
      if (int r = compare_numbers(a, i, b, j))
        return r;
      continue;
    }
    char16_t ca = fold_case(a[i]), cb = fold_case(b[j]);
    if (ca != cb)
      return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size())
    return 1;
  if (j < b.size())
    return -1;
  return 0;
}

}  // namespace vq::text
