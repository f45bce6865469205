#include "yybase/strings/string_base.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "yybase/base/exception.h"

namespace YY::Base::Strings {
namespace {

constexpr int32_t kEmptyRefs = INT_MAX;
std::atomic<size_t> g_allocation_limit{SIZE_MAX};

// Bytes of a buffer for `capacity` characters; 0 when that overflows.
template <class Char>
size_t buffer_bytes(size_t capacity) {
  if (capacity >= (SIZE_MAX - sizeof(StringData)) / sizeof(Char) - 1)
    return 0;
  return sizeof(StringData) + (capacity + 1) * sizeof(Char);
}

void* allocate(size_t bytes) { return bytes == 0 || bytes > g_allocation_limit.load() ? nullptr : std::malloc(bytes); }
void* reallocate(void* p, size_t bytes) {
  return bytes == 0 || bytes > g_allocation_limit.load() ? nullptr : std::realloc(p, bytes);
}

// The smallest 16k - 1 that is not below n.
size_t new_capacity(size_t n) { return n >= SIZE_MAX - 16 ? SIZE_MAX : (n + 1 + 15) / 16 * 16 - 1; }

// max(n + 1, old + old / 2) rounded up to a multiple of 16, minus one.
size_t grown_capacity(size_t old, size_t n) {
  size_t want = old + old / 2;
  if (want < n + 1)
    want = n + 1;
  return want >= SIZE_MAX - 16 ? SIZE_MAX : (want + 15) / 16 * 16 - 1;
}

template <class Char>
constexpr uint32_t code_page_word() {
  return sizeof(Char) == 1 ? kUtf8CodePageWord : 0;
}

template <class Char>
StringData* allocate_data(size_t capacity) {
  const size_t bytes = buffer_bytes<Char>(capacity);
  void* p = allocate(bytes);
  if (!p)
    return nullptr;
  auto* d = new (p) StringData{code_page_word<Char>(), {1}, capacity, 0};
  reinterpret_cast<Char*>(d + 1)[0] = 0;
  return d;
}

template <class Char>
Char* chars_of(StringData* d) {
  return reinterpret_cast<Char*>(d + 1);
}

[[noreturn]] void throw_unexpected(const char16_t* message) { throw Exception(E_UNEXPECTED, message); }

template <class Char>
size_t length_of(const Char* text) {
  size_t n = 0;
  while (text[n] != 0)
    ++n;
  return n;
}

}  // namespace

void SetStringAllocationLimitForTesting(size_t bytes) { g_allocation_limit.store(bytes); }

template <class Char>
StringData* StringBase<Char>::GetEmptyData() {
  struct Empty {
    StringData header;
    Char terminator;
  };
  static Empty empty{{code_page_word<Char>(), {kEmptyRefs}, 0, 0}, 0};
  return &empty.header;
}

template <class Char>
StringBase<Char>::StringBase() noexcept : chars_(chars_of<Char>(GetEmptyData())) {}

template <class Char>
StringBase<Char>::StringBase(const Char* text) : StringBase(text, text ? length_of(text) : 0) {}

template <class Char>
StringBase<Char>::StringBase(const Char* text, size_t length) : StringBase() {
  if (length == 0)
    return;
  StringData* d = allocate_data<Char>(new_capacity(length));
  if (!d)
    throw Exception(E_OUTOFMEMORY, u"StringBase构造失败。");
  std::memcpy(chars_of<Char>(d), text, length * sizeof(Char));
  chars_of<Char>(d)[length] = 0;
  d->length = length;
  chars_ = chars_of<Char>(d);
}

template <class Char>
StringBase<Char>::StringBase(const StringBase& other) : StringBase() {
  StringData* d = const_cast<StringData*>(other.GetData());
  const int32_t refs = d->refs.load();
  if (refs == kEmptyRefs)
    return;
  if (refs > 0) {
    d->refs.fetch_add(1);
    chars_ = other.chars_;
    return;
  }
  // A locked buffer may be written at any moment: take the characters.
  *this = StringBase(other.chars_, d->length);
}

template <class Char>
StringBase<Char>::StringBase(StringBase&& other) noexcept : chars_(other.chars_) {
  other.chars_ = chars_of<Char>(GetEmptyData());
}

template <class Char>
StringBase<Char>& StringBase<Char>::operator=(const StringBase& other) {
  if (this != &other) {
    StringBase copy(other);
    std::swap(chars_, copy.chars_);
  }
  return *this;
}

template <class Char>
StringBase<Char>& StringBase<Char>::operator=(StringBase&& other) noexcept {
  std::swap(chars_, other.chars_);
  return *this;
}

template <class Char>
void StringBase<Char>::ReleaseData() {
  StringData* d = Data();
  // The shared empty buffer is static: known by its address, never freed.
  if (d == GetEmptyData())
    return;
  if (d->refs.load() < 0 || d->refs.fetch_sub(1) == 1)
    std::free(d);
  chars_ = chars_of<Char>(GetEmptyData());
}

template <class Char>
bool StringBase<Char>::CopyToPrivate(size_t capacity_at_least) {
  StringData* old = Data();
  StringData* d = allocate_data<Char>(new_capacity(capacity_at_least));
  if (!d)
    return false;
  std::memcpy(chars_of<Char>(d), chars_, (old->length + 1) * sizeof(Char));
  d->length = old->length;
  ReleaseData();
  chars_ = chars_of<Char>(d);
  return true;
}

template <class Char>
bool StringBase<Char>::Grow(size_t n) {
  StringData* d = Data();
  const size_t capacity = grown_capacity(d->capacity, n);
  void* p = reallocate(d, buffer_bytes<Char>(capacity));
  if (!p)
    return false;
  d = static_cast<StringData*>(p);
  d->capacity = capacity;
  chars_ = chars_of<Char>(d);
  return true;
}

template <class Char>
Char* StringBase<Char>::LockBuffer(size_t n) {
  StringData* d = Data();
  if (d->refs.load() >= 2) {
    if (n == 0 && d->length == 0)
      return chars_;
    if (!CopyToPrivate(n > d->length ? n : d->length))
      return nullptr;
  } else if (d->capacity < n) {
    if (d->refs.load() < 0)
      throw_unexpected(u"缓冲区已经锁定，无法调用 ReallocStringData。");
    if (!Grow(n))
      return nullptr;
  }
  d = Data();
  const int32_t refs = d->refs.load();
  if (refs == 1) {
    d->refs.store(-1);
  } else if (refs < 0) {
    d->refs.store(refs - 1);
  } else {
    throw_unexpected(u"仅在非共享状态才允许锁定缓冲区。");
  }
  return chars_;
}

template <class Char>
void StringBase<Char>::UnlockBuffer(size_t new_length) {
  StringData* d = Data();
  if (d->refs.load() == kEmptyRefs)
    return;
  if (d->refs.load() >= 0)
    throw_unexpected(u"缓冲区并未锁定，无法 UnlockBuffer。");
  d->length = new_length < d->capacity ? new_length : d->capacity;
  chars_[d->length] = 0;
  Unlock();
}

template <class Char>
void StringBase<Char>::Unlock() {
  StringData* d = Data();
  const int32_t refs = d->refs.load();
  if (refs >= 0)
    throw_unexpected(u"缓冲区并未锁定，无法 Unlock。");
  d->refs.store(refs == -1 ? 1 : refs + 1);
}

template <class Char>
void StringBase<Char>::Empty() {
  StringData* d = Data();
  const int32_t refs = d->refs.load();
  if (refs == kEmptyRefs)
    return;
  if (refs == 1 || refs < 0) {
    d->length = 0;
    chars_[0] = 0;
    return;
  }
  ReleaseData();
}

template class StringBase<char>;
template class StringBase<char16_t>;

}  // namespace YY::Base::Strings
