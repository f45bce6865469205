#include "platform/text/natural_compare.h"

#include "platform/text/case_fold.h"

namespace vq::text {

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
