#include "mainapp/scancore/checked_file_set.h"

#include <algorithm>

#include "mainapp/scancore/file_key_hash.h"

namespace {

constexpr size_t kFirstSlots = 16;

// The slots a table needs for `count` keys at most four fifths full.
size_t SlotsFor(size_t count) {
  size_t slots = kFirstSlots;
  while (slots / 5 * 4 < count)
    slots *= 2;
  return slots;
}

}  // namespace

size_t CheckedFileSet::Home(const ScanItemComKey& key, size_t slots) {
  // The hash's high bits spread by a Fibonacci multiplier pick the slot:
  // contexts are addresses, close together.
  const uint64_t mixed = uint64_t{FileKeyHash(key)} * 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(mixed >> 32) & (slots - 1);
}

uint32_t CheckedFileSet::TreeIndex(uintptr_t volume) const {
  const auto it = std::find(trees_.begin(), trees_.end(), volume);
  return it == trees_.end() ? kFree : static_cast<uint32_t>(it - trees_.begin());
}

size_t CheckedFileSet::Locate(const ScanItemComKey& key) const {
  if (size_ == 0)
    return kNowhere;
  const uint32_t tree = TreeIndex(key.volume);
  if (tree == kFree)
    return kNowhere;
  const size_t mask = slots_.size() - 1;
  for (size_t at = Home(key, slots_.size());; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.tree == kFree)
      return kNowhere;
    if (slot.context == key.context && slot.tree == tree && slot.group == key.group)
      return at;
  }
}

bool CheckedFileSet::insert(const ScanItemComKey& key) {
  reserve(size_ + 1);
  uint32_t tree = TreeIndex(key.volume);
  if (tree == kFree) {
    tree = static_cast<uint32_t>(trees_.size());
    trees_.push_back(key.volume);
  }
  // One walk: the key where it already is, or the first free slot.
  const size_t mask = slots_.size() - 1;
  for (size_t at = Home(key, slots_.size());; at = (at + 1) & mask) {
    Slot& slot = slots_[at];
    if (slot.tree == kFree) {
      slot = Slot{key.context, tree, key.group};
      ++size_;
      return true;
    }
    if (slot.context == key.context && slot.tree == tree && slot.group == key.group)
      return false;
  }
}

void CheckedFileSet::Place(const Slot& slot, size_t home) {
  const size_t mask = slots_.size() - 1;
  size_t at = home;
  while (slots_[at].tree != kFree)
    at = (at + 1) & mask;
  slots_[at] = slot;
}

size_t CheckedFileSet::erase(const ScanItemComKey& key) {
  size_t hole = Locate(key);
  if (hole == kNowhere)
    return 0;
  // Backward shift: each key after the hole in its run moves into it unless
  // its home lies between the hole and where it is, so that no search
  // stops early at the hole.
  const size_t mask = slots_.size() - 1;
  for (size_t at = (hole + 1) & mask; slots_[at].tree != kFree; at = (at + 1) & mask) {
    const size_t home = Home(KeyOf(slots_[at]), slots_.size());
    if (((at - home) & mask) >= ((at - hole) & mask)) {
      slots_[hole] = slots_[at];
      hole = at;
    }
  }
  slots_[hole] = Slot{};
  --size_;
  return 1;
}

void CheckedFileSet::clear() {
  std::fill(slots_.begin(), slots_.end(), Slot{});
  trees_.clear();
  size_ = 0;
}

void CheckedFileSet::reserve(size_t count) {
  const size_t slots = SlotsFor(count);
  if (slots > slots_.size())
    Rehash(slots);
}

void CheckedFileSet::Rehash(size_t slots) {
  std::vector<Slot> old(slots, Slot{});
  old.swap(slots_);
  for (const Slot& slot : old) {
    if (slot.tree != kFree)
      Place(slot, Home(KeyOf(slot), slots_.size()));
  }
}
