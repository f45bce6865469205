// printf-style formatting with the semantics of the Windows C runtime, so the
// product's log lines and texts come out exactly as their format strings say.
//
//   wformat(u"[%s]\t%S %I64d", wide, narrow, int64)   -> std::u16string
//   nformat("{\"o\":%I64u}", offset)                    -> std::string
//
// In a wide format %s and %c take wide text, %S and %C the other width; in a
// narrow format it is the other way round; %hs/%hc are always narrow and
// %ls/%lc/%ws always wide. Integer sizes: none, l and I32 are 32 bits (long is
// 32 bits on Windows), h and hh 16 and 8, I64, ll, I, z, j and t 64 bits; the
// value is converted to that width first, so %u of -1 prints 4294967295.
// Arguments are typed, so a mismatch cannot read the wrong memory; a missing
// argument prints nothing. %p prints 16 upper-case hex digits; a null string
// prints "(null)".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace vq::text {

class FormatArg {
 public:
  enum class Kind { Signed, Unsigned, Double, Wide, Narrow, Pointer };

  template <typename T>
  requires std::is_integral_v<T> FormatArg(T v) {  // NOLINT: implicit by design
    if constexpr (std::is_signed_v<T>) {
      kind_ = Kind::Signed;
      // A char widens as printf's promotion widens it: with its sign.
      i_ = v;  // NOLINT(bugprone-signed-char-misuse)
    } else {
      kind_ = Kind::Unsigned;
      u_ = v;
    }
  }
  template <typename T>
  requires std::is_enum_v<T> FormatArg(T v) : FormatArg(static_cast<std::underlying_type_t<T>>(v)) {}
  FormatArg(double v) : kind_(Kind::Double), d_(v) {}
  FormatArg(const char16_t* s) : kind_(Kind::Wide), w_(s), wlen_(npos) {}
  FormatArg(char16_t* s) : FormatArg(static_cast<const char16_t*>(s)) {}
  FormatArg(std::u16string_view s) : kind_(Kind::Wide), w_(s.data()), wlen_(s.size()) {}
  FormatArg(const std::u16string& s) : FormatArg(std::u16string_view(s)) {}
  FormatArg(const char* s) : kind_(Kind::Narrow), n_(s), nlen_(npos) {}
  FormatArg(char* s) : FormatArg(static_cast<const char*>(s)) {}
  FormatArg(std::string_view s) : kind_(Kind::Narrow), n_(s.data()), nlen_(s.size()) {}
  FormatArg(const std::string& s) : FormatArg(std::string_view(s)) {}
  FormatArg(const void* p) : kind_(Kind::Pointer), u_(reinterpret_cast<uintptr_t>(p)) {}

  Kind kind() const { return kind_; }
  int64_t as_signed() const;
  uint64_t as_unsigned() const;
  double as_double() const;
  // The text of a string argument in UTF-16 / as narrow bytes; empty for null.
  std::u16string wide_text() const;
  std::string narrow_text() const;
  bool is_null_string() const;

 private:
  static constexpr size_t npos = static_cast<size_t>(-1);
  Kind kind_;
  union {
    int64_t i_;
    uint64_t u_;
    double d_;
  };
  const char16_t* w_ = nullptr;
  size_t wlen_ = 0;
  const char* n_ = nullptr;
  size_t nlen_ = 0;
};

std::u16string format_args(std::u16string_view format, std::span<const FormatArg> args);
std::string format_args(std::string_view format, std::span<const FormatArg> args);

template <typename... Args>
std::u16string wformat(std::u16string_view format, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return format_args(format, std::span<const FormatArg>());
  } else {
    const FormatArg list[] = {FormatArg(args)...};
    return format_args(format, std::span<const FormatArg>(list));
  }
}

template <typename... Args>
std::string nformat(std::string_view format, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return format_args(format, std::span<const FormatArg>());
  } else {
    const FormatArg list[] = {FormatArg(args)...};
    return format_args(format, std::span<const FormatArg>(list));
  }
}

}  // namespace vq::text
