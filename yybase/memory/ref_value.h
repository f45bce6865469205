// Intrusive reference counting with strong and weak references, the base of
// every shared object of YY::Base (runners, tasks, operations, IPC objects).
//
// Layout (pinned below): the virtual table, a 32-bit strong count and a 32-bit
// weak count, both starting at 1. All strong references together hold one
// weak count. When the strong count reaches zero the virtual destructor runs
// but the memory stays, so a weak reference can still read the counts; the
// memory is freed when the weak count reaches zero. The sequence on the last
// strong release is therefore: strong 1 -> 0, destructor, weak - 1, free at 0.
//
// Objects are made with MakeRefPtr and never deleted directly; RefValue must
// be the first base of every class derived from it (the memory is freed from
// its address). Counts change only atomically: references may be taken and
// dropped on any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace YY::Base::Memory {

class RefValue {
 public:
  RefValue() = default;
  RefValue(const RefValue&) = delete;
  RefValue& operator=(const RefValue&) = delete;

  // For live objects. Returns the new strong count.
  uint32_t AddRef() noexcept { return static_cast<uint32_t>(counts_.strong.fetch_add(1) + 1); }
  // Returns the new strong count; at zero the object is destroyed.
  uint32_t Release() noexcept;

  // These also work on an object that has been destroyed while a weak
  // reference keeps its memory, so they take a pointer instead of being
  // called on the dead object.
  // Adds a strong reference only while the strong count is not zero.
  static bool TryAddRef(RefValue* object) noexcept;
  // Drops one strong reference unless it is the last one (which would
  // destroy the object); true when it dropped it.
  static bool ReleaseUnlessLast(RefValue* object) noexcept;
  static void AddWeakRef(RefValue* object) noexcept { CountsOf(object)->weak.fetch_add(1); }
  // At zero the memory is freed.
  static void ReleaseWeak(RefValue* object) noexcept;

  // Snapshots of a live object's counts, for "is anyone else holding this".
  int32_t GetStrongCount() const noexcept { return counts_.strong.load(); }
  int32_t GetWeakCount() const noexcept { return counts_.weak.load(); }

 protected:
  virtual ~RefValue() = default;

 private:
  struct Counts {
    std::atomic<int32_t> strong{1};
    std::atomic<int32_t> weak{1};
  };
  // Right after the table pointer; reached by address, never through the
  // (possibly destroyed) object.
  static Counts* CountsOf(RefValue* object) noexcept {
    return reinterpret_cast<Counts*>(reinterpret_cast<char*>(object) + sizeof(void*));
  }

  Counts counts_;
};

static_assert(sizeof(RefValue) == 16, "table pointer, strong count, weak count");

}  // namespace YY::Base::Memory
