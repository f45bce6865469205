#include "platform/text/wformat.h"

#include <cstdio>

#include "platform/text/codepage.h"
#include "platform/text/utf.h"

namespace vq::text {

int64_t FormatArg::as_signed() const {
  switch (kind_) {
    case Kind::Signed: return i_;
    case Kind::Unsigned:
    case Kind::Pointer: return static_cast<int64_t>(u_);
    case Kind::Double: return static_cast<int64_t>(d_);
    default: return 0;
  }
}

uint64_t FormatArg::as_unsigned() const { return static_cast<uint64_t>(as_signed()); }

double FormatArg::as_double() const {
  switch (kind_) {
    case Kind::Double: return d_;
    case Kind::Signed: return static_cast<double>(i_);
    case Kind::Unsigned:
    case Kind::Pointer: return static_cast<double>(u_);
    default: return 0;
  }
}

bool FormatArg::is_null_string() const { return (kind_ == Kind::Wide && !w_) || (kind_ == Kind::Narrow && !n_); }

std::u16string FormatArg::wide_text() const {
  if (kind_ == Kind::Wide && w_)
    return wlen_ == npos ? std::u16string(w_) : std::u16string(w_, wlen_);
  if (kind_ == Kind::Narrow && n_)
    return ansi_to_utf16(nlen_ == npos ? std::string_view(n_) : std::string_view(n_, nlen_));
  return {};
}

std::string FormatArg::narrow_text() const {
  if (kind_ == Kind::Narrow && n_)
    return nlen_ == npos ? std::string(n_) : std::string(n_, nlen_);
  if (kind_ == Kind::Wide && w_)
    return utf16_to_ansi(wlen_ == npos ? std::u16string_view(w_) : std::u16string_view(w_, wlen_));
  return {};
}

namespace {

struct Conversion {
  std::string flags;
  int width = -1;
  int precision = -1;
  int bits = 32;       // integer width
  int text_width = 0;  // 0 natural for the format, 1 narrow, 2 wide
  char type = 0;
};

// Reads one conversion after '%'; returns false when the text ends first.
template <typename Char>
bool parse_conversion(std::basic_string_view<Char> f, size_t& i, Conversion& s, std::span<const FormatArg> args,
                      size_t& next) {
  auto take_int = [&](int& out) {
    if (i < f.size() && f[i] == '*') {
      ++i;
      out = next < args.size() ? static_cast<int>(args[next++].as_signed()) : 0;
      return;
    }
    int v = 0;
    bool any = false;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
      if (v < 100000)
        v = v * 10 + (f[i] - '0');
      ++i;
      any = true;
    }
    if (any)
      out = v;
  };
  while (i < f.size() && (f[i] == '-' || f[i] == '+' || f[i] == ' ' || f[i] == '#' || f[i] == '0'))
    s.flags += static_cast<char>(f[i++]);
  take_int(s.width);
  if (s.width < -1) {  // a negative '*' width means left-justified
    s.flags += '-';
    s.width = -s.width;
  }
  if (i < f.size() && f[i] == '.') {
    ++i;
    s.precision = 0;
    take_int(s.precision);
  }
  auto starts = [&](std::string_view p) {
    if (f.size() - i < p.size())
      return false;
    for (size_t k = 0; k < p.size(); ++k)
      if (f[i + k] != static_cast<Char>(p[k]))
        return false;
    return true;
  };
  if (starts("I64")) {
    s.bits = 64;
    i += 3;
  } else if (starts("I32")) {
    s.bits = 32;
    i += 3;
  } else if (starts("hh")) {
    s.bits = 8;
    s.text_width = 1;
    i += 2;
  } else if (starts("ll")) {
    s.bits = 64;
    i += 2;
  } else if (starts("h")) {
    s.bits = 16;
    s.text_width = 1;
    i += 1;
  } else if (starts("l") || starts("w")) {
    s.bits = 32;
    s.text_width = 2;
    i += 1;
  } else if (starts("I") || starts("z") || starts("j") || starts("t")) {
    s.bits = 64;
    i += 1;
  } else if (starts("L")) {
    i += 1;
  }
  if (i >= f.size())
    return false;
  s.type = static_cast<char>(f[i++]);
  return true;
}

std::string conversion_prefix(const Conversion& s) {
  std::string p = "%" + s.flags;
  if (s.width >= 0)
    p += std::to_string(s.width);
  if (s.precision >= 0) {
    // Two appends: g++ 12 warns (-Wrestrict) on "." + a temporary string.
    p += '.';
    p += std::to_string(s.precision);
  }
  return p;
}

std::string format_integer(const Conversion& s, const FormatArg& a) {
  bool is_signed = s.type == 'd' || s.type == 'i';
  uint64_t raw = a.as_unsigned();
  if (s.bits < 64)
    raw &= (uint64_t{1} << s.bits) - 1;
  char buf[128];
  std::string p = conversion_prefix(s);
  if (is_signed) {
    int64_t v = static_cast<int64_t>(raw);
    if (s.bits < 64 && (raw >> (s.bits - 1)) & 1)
      v = static_cast<int64_t>(raw | ~((uint64_t{1} << s.bits) - 1));
    std::snprintf(buf, sizeof buf, (p + "lld").c_str(), static_cast<long long>(v));
  } else {
    std::snprintf(buf, sizeof buf, (p + "ll" + s.type).c_str(), static_cast<unsigned long long>(raw));
  }
  return buf;
}

std::string format_double(const Conversion& s, const FormatArg& a) {
  char buf[512];
  std::snprintf(buf, sizeof buf, (conversion_prefix(s) + s.type).c_str(), a.as_double());
  return buf;
}

// Pads already converted text to the field width.
template <typename Str>
Str pad(Str text, const Conversion& s) {
  if (s.width > 0 && text.size() < static_cast<size_t>(s.width)) {
    Str fill(s.width - text.size(), ' ');
    return s.flags.find('-') != std::string::npos ? text + fill : fill + text;
  }
  return text;
}

template <typename Char>
std::basic_string<Char> format_impl(std::basic_string_view<Char> f, std::span<const FormatArg> args) {
  using Str = std::basic_string<Char>;
  constexpr bool wide_format = sizeof(Char) == 2;
  auto from_ascii = [](const std::string& s) {
    if constexpr (wide_format)
      return widen_ascii(s);
    else
      return s;
  };
  Str out;
  size_t next = 0;
  size_t i = 0;
  while (i < f.size()) {
    if (f[i] != '%') {
      out += f[i++];
      continue;
    }
    ++i;
    if (i < f.size() && f[i] == '%') {
      out += static_cast<Char>('%');
      ++i;
      continue;
    }
    Conversion s;
    if (!parse_conversion(f, i, s, args, next))
      break;
    const FormatArg* a = next < args.size() ? &args[next] : nullptr;
    switch (s.type) {
      case 'd':
      case 'i':
      case 'u':
      case 'o':
      case 'x':
      case 'X':
        if (a) {
          ++next;
          out += from_ascii(format_integer(s, *a));
        }
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        if (a) {
          ++next;
          out += from_ascii(format_double(s, *a));
        }
        break;
      case 'p':
        if (a) {
          ++next;
          char buf[32];
          std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(a->as_unsigned()));
          out += pad(from_ascii(buf), s);
        }
        break;
      case 'c':
      case 'C': {
        if (!a)
          break;
        ++next;
        bool wide = s.text_width ? s.text_width == 2 : (wide_format == (s.type == 'c'));
        uint64_t v = a->as_unsigned();
        Str one;
        if constexpr (wide_format) {
          one += wide ? static_cast<char16_t>(v) : ansi_to_utf16(std::string(1, static_cast<char>(v)))[0];
        } else {
          one +=
              wide ? utf16_to_ansi(std::u16string(1, static_cast<char16_t>(v))) : std::string(1, static_cast<char>(v));
        }
        out += pad(one, s);
        break;
      }
      case 's':
      case 'S': {
        if (!a)
          break;
        ++next;
        Str text;
        if (a->is_null_string()) {
          text = from_ascii("(null)");
        } else if constexpr (wide_format) {
          text = a->wide_text();
        } else {
          text = a->narrow_text();
        }
        if (s.precision >= 0 && text.size() > static_cast<size_t>(s.precision))
          text.resize(s.precision);
        out += pad(text, s);
        break;
      }
      case 'n': break;
      default: out += static_cast<Char>(s.type); break;
    }
  }
  return out;
}

}  // namespace

std::u16string format_args(std::u16string_view format, std::span<const FormatArg> args) {
  return format_impl<char16_t>(format, args);
}

std::string format_args(std::string_view format, std::span<const FormatArg> args) {
  return format_impl<char>(format, args);
}

}  // namespace vq::text
