// The check marks of a result list's rows: row -> 1 checked or 2 partly
// checked, unmarked rows absent. One byte per row up to the highest marked
// row, so that select-all over a list of 100 000 files is one fill rather
// than a node per row. Reads like a map of the marked rows in row order
// (iteration yields (row, state) pairs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/forward_iterator.h"

class RowCheckMarks {
 public:
  using const_iterator = SlotIterator<RowCheckMarks, std::pair<int, int>>;

  // What `marks[row] = state` writes through; a state of 0 unmarks.
  class Mark {
   public:
    Mark& operator=(int state) {
      marks_->Set(row_, state);
      return *this;
    }
    operator int() const { return marks_->State(row_); }  // NOLINT(google-explicit-constructor)

   private:
    friend class RowCheckMarks;
    Mark(RowCheckMarks* marks, int row) : marks_(marks), row_(row) {}
    RowCheckMarks* marks_;
    int row_;
  };

  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, states_.size()}; }
  size_t SlotCount() const { return states_.size(); }
  bool Filled(size_t row) const { return states_[row] != 0; }
  std::pair<int, int> ValueAt(size_t row) const { return {static_cast<int>(row), states_[row]}; }
  size_t size() const { return marked_; }
  bool empty() const { return marked_ == 0; }
  size_t count(int row) const { return State(row) != 0 ? 1 : 0; }
  const_iterator find(int row) const {
    return count(row) != 0 ? const_iterator(this, static_cast<size_t>(row)) : end();
  }

  // 0 for an unmarked row or one out of range.
  int State(int row) const {
    return row >= 0 && static_cast<size_t>(row) < states_.size() ? states_[static_cast<size_t>(row)] : 0;
  }
  void Set(int row, int state) {
    if (row < 0)
      return;
    const auto at = static_cast<size_t>(row);
    if (at >= states_.size()) {
      if (state == 0)
        return;
      states_.resize(at + 1, 0);
    }
    uint8_t& mark = states_[at];
    marked_ += (state != 0 ? 1 : 0) - (mark != 0 ? 1 : 0);
    mark = static_cast<uint8_t>(state);
  }
  Mark operator[](int row) { return {this, row}; }
  size_t erase(int row) {
    const size_t had = count(row);
    Set(row, 0);
    return had;
  }
  // Map-like insertion; rows already marked keep their state.
  const_iterator emplace_hint(const_iterator, int row, int state) {
    if (count(row) == 0)
      Set(row, state);
    return find(row);
  }
  // Rows 0 .. rows-1 all marked `state` (1 or 2); the rest unmarked.
  void MarkAll(size_t rows, int state) {
    states_.assign(rows, static_cast<uint8_t>(state));
    marked_ = state != 0 ? rows : 0;
  }
  void clear() {
    states_.clear();
    marked_ = 0;
  }
  // The marked rows in order, for comparing in tests.
  std::vector<std::pair<int, int>> Entries() const { return {begin(), end()}; }

 private:
  std::vector<uint8_t> states_;
  size_t marked_ = 0;
};
