#include "yybase/memory/ref_value.h"

#include <new>

namespace YY::Base::Memory {

// The destructor runs without freeing the memory, and sanitizer builds clear
// the table pointer in it, so the call must not be checked as a call on a
// live object.
__attribute__((no_sanitize("vptr"))) uint32_t RefValue::Release() noexcept {
  const int32_t left = counts_.strong.fetch_sub(1) - 1;
  if (left == 0) {
    this->~RefValue();
    ReleaseWeak(this);
  }
  return static_cast<uint32_t>(left);
}

bool RefValue::TryAddRef(RefValue* object) noexcept {
  std::atomic<int32_t>& strong = CountsOf(object)->strong;
  int32_t count = strong.load();
  while (count > 0) {
    if (strong.compare_exchange_weak(count, count + 1))
      return true;
  }
  return false;
}

bool RefValue::ReleaseUnlessLast(RefValue* object) noexcept {
  std::atomic<int32_t>& strong = CountsOf(object)->strong;
  int32_t count = strong.load();
  while (count > 1) {
    if (strong.compare_exchange_weak(count, count - 1))
      return true;
  }
  return false;
}

void RefValue::ReleaseWeak(RefValue* object) noexcept {
  if (CountsOf(object)->weak.fetch_sub(1) == 1)
    ::operator delete(static_cast<void*>(object));
}

}  // namespace YY::Base::Memory
