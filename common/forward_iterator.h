// What every forward iterator that yields its values by value writes the
// same way: the traits and the postfix increment. An iterator derives from
// ForwardIterator<itself, its value>, defines the prefix increment, * and
// ==, and says `using ForwardIterator::operator++;` (its own prefix
// increment hides the postfix one here). SlotIterator is such an iterator
// over the filled slots of a table.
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

// The filled slots of a table in slot order, each slot's value by value.
// `Table` answers SlotCount(), Filled(slot) and ValueAt(slot).
template <typename Table, typename Value>
class SlotIterator : public ForwardIterator<SlotIterator<Table, Value>, Value> {
 public:
  using ForwardIterator<SlotIterator, Value>::operator++;
  SlotIterator() = default;
  // At `slot`, or the first filled one after it.
  SlotIterator(const Table* table, size_t slot) : table_(table), at_(slot) { Skip(); }
  Value operator*() const { return table_->ValueAt(at_); }
  SlotIterator& operator++() {
    ++at_;
    Skip();
    return *this;
  }
  bool operator==(const SlotIterator& other) const { return at_ == other.at_; }

 private:
  void Skip() {
    while (at_ < table_->SlotCount() && !table_->Filled(at_))
      ++at_;
  }
  const Table* table_ = nullptr;
  size_t at_ = 0;
};
