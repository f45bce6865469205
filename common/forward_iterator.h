// What every forward iterator that yields its values by value writes the
// same way: the traits and the postfix increment. An iterator derives from
// ForwardIterator<itself, its value>, defines the prefix increment, * and
// ==, and says `using ForwardIterator::operator++;` (its own prefix
// increment hides the postfix one here).
#pragma once

#include <cstddef>
#include <iterator>

template <typename Derived, typename Value>
class ForwardIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = Value;
  using difference_type = std::ptrdiff_t;
  using pointer = void;
  using reference = Value;

  Derived operator++(int) {
    Derived before = static_cast<Derived&>(*this);
    ++static_cast<Derived&>(*this);
    return before;
  }
};
