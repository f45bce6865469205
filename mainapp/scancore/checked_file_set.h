// The checked files of a selection store: a set of file keys in one flat
// table, with no allocation per key. Checking a list of 100 000 files then
// writes about 2 MB in place instead of allocating as many nodes and
// chasing their chains, and every key costs the same at any size.
//
// Open addressing with linear probing over FileKeyHash, at most four fifths
// full. A slot holds the context, the group and the index of the key's tree
// word among the few trees seen, 16 bytes in all. Iteration yields keys by
// value, in the table's order (nothing depends on it); inserting or erasing
// invalidates iterators. clear() keeps the table's room.
//
// Not thread-safe: one thread at a time (the stores are the UI thread's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/forward_iterator.h"
#include "mainapp/scancore/scan_item_key.h"

class CheckedFileSet {
 public:
  using const_iterator = SlotIterator<CheckedFileSet, ScanItemComKey>;

  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, slots_.size()}; }
  size_t SlotCount() const { return slots_.size(); }
  bool Filled(size_t slot) const { return slots_[slot].tree != kFree; }
  ScanItemComKey ValueAt(size_t slot) const { return KeyOf(slots_[slot]); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_t count(const ScanItemComKey& key) const { return Locate(key) != kNowhere ? 1 : 0; }

  // True when the key was not there.
  bool insert(const ScanItemComKey& key);
  size_t erase(const ScanItemComKey& key);
  void clear();
  // Room for `count` keys in all without growing.
  void reserve(size_t count);

 private:
  static constexpr uint32_t kFree = UINT32_MAX;  // a slot's tree index when free
  static constexpr size_t kNowhere = SIZE_MAX;

  struct Slot {
    uintptr_t context = 0;
    uint32_t tree = kFree;
    uint32_t group = 0;
  };

  // The slot holding `key`, or kNowhere.
  size_t Locate(const ScanItemComKey& key) const;
  // Where `key` hashes to in a table of `slots` (a power of two).
  static size_t Home(const ScanItemComKey& key, size_t slots);
  // The index of a tree word, kFree when it was never seen.
  uint32_t TreeIndex(uintptr_t volume) const;
  ScanItemComKey KeyOf(const Slot& slot) const { return {trees_[slot.tree], slot.group, slot.context}; }
  // A table of `slots` (a power of two) holding the same keys.
  void Rehash(size_t slots);
  // Places a key known to be absent; the table has room.
  void Place(const Slot& slot, size_t home);

  std::vector<Slot> slots_;
  std::vector<uintptr_t> trees_;  // tree word by index
  size_t size_ = 0;
};
