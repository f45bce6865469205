// The copy-on-write string of YY::Base, narrow (UTF-8, StringBase<char>) and
// wide (UTF-16, StringBase<char16_t>).
//
// The object is one pointer to the first character; a StringData header lies
// right before the characters, and one zero character follows them. The
// reference count of the header says who owns the buffer: 1 unshared, n >= 2
// shared by n strings, INT_MAX the shared empty string (never freed), and a
// negative count a locked buffer (-1 once, -2 twice, ...). A shared buffer is
// never written: writing goes through LockBuffer, which first makes the
// buffer private. A locked buffer is never shared: copying it copies the
// characters.
//
// Capacities: a new buffer for n characters holds the smallest 16k - 1 that
// is not below n (characters and terminator fill whole blocks of 16); an
// unshared buffer grows to max(n + 1, old + old / 2) rounded up to a multiple
// of 16, minus one.
//
// Errors: LockBuffer returns null when memory runs out; misuse of locking
// throws Exception E_UNEXPECTED with the messages below; constructing from
// text without memory throws Exception E_OUTOFMEMORY "StringBase构造失败。".
// One string object is not synchronised; copies on different threads are fine
// (counts are atomic, shared buffers immutable).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace YY::Base::Strings {

struct StringData {
  uint32_t code_page;  // narrow strings: 0xFDE90000 (code page 65001 in the high half); wide: 0
  std::atomic<int32_t> refs;
  uint64_t capacity;  // characters that fit, terminator not counted
  uint64_t length;    // characters in use
};
static_assert(sizeof(StringData) == 24);

inline constexpr uint32_t kUtf8CodePageWord = 0xFDE90000;

template <class Char>
class StringBase {
 public:
  StringBase() noexcept;
  StringBase(const Char* text);  // zero-terminated; null is empty
  StringBase(const Char* text, size_t length);
  StringBase(std::basic_string_view<Char> text) : StringBase(text.data(), text.size()) {}
  StringBase(const StringBase& other);
  StringBase(StringBase&& other) noexcept;
  StringBase& operator=(const StringBase& other);
  StringBase& operator=(StringBase&& other) noexcept;
  ~StringBase() { ReleaseData(); }

  size_t GetLength() const { return GetData()->length; }
  size_t GetCapacity() const { return GetData()->capacity; }
  bool IsEmpty() const { return GetLength() == 0; }
  const Char* GetString() const { return chars_; }
  std::basic_string_view<Char> View() const { return {chars_, GetLength()}; }
  const StringData* GetData() const { return reinterpret_cast<const StringData*>(chars_) - 1; }

  // A writable pointer with room for at least `n` characters (never less than
  // the length), holding the old contents; null without memory. When n and
  // the length are both 0 the shared empty string comes back unlocked.
  Char* LockBuffer(size_t n);
  // Sets the length to min(new_length, capacity), writes the terminator and
  // unlocks once. The shared empty string is left alone.
  void UnlockBuffer(size_t new_length);
  // Undoes one LockBuffer.
  void Unlock();
  // Length 0: in place when unshared, else by switching to the empty string.
  void Empty();

  // The shared empty header, made once on first use.
  static StringData* GetEmptyData();

 private:
  StringData* Data() { return reinterpret_cast<StringData*>(chars_) - 1; }
  void ReleaseData();
  bool CopyToPrivate(size_t capacity_at_least);
  bool Grow(size_t n);

  Char* chars_;
};

using StringA = StringBase<char>;
using StringW = StringBase<char16_t>;

// Test hook: allocations above `bytes` fail (SIZE_MAX, the default, lifts
// the limit), so out-of-memory paths can be exercised.
void SetStringAllocationLimitForTesting(size_t bytes);

}  // namespace YY::Base::Strings
