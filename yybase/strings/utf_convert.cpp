#include "yybase/strings/utf_convert.h"

#include <cstdint>

namespace YY::Base::Strings {
namespace {

constexpr char16_t kReplacement16 = u'?';
constexpr char kReplacement8 = '?';

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes into `out` (room for one unit per input byte); returns the units
// written.
size_t decode_utf8(const unsigned char* s, size_t n, char16_t* out) {
  size_t i = 0, o = 0;
  bool cut_short = false;
  while (i < n) {
    const unsigned char b = s[i];
    size_t size = b >= 0xF8 ? 0 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (size > 1 && n - i < size) {
      cut_short = true;
      break;
    }
    bool whole = size != 0;
    for (size_t k = 1; whole && k < size; ++k)
      whole = is_continuation(s[i + k]);
    if (size == 1) {
      out[o++] = is_continuation(b) ? kReplacement16 : static_cast<char16_t>(b);
    } else if (!whole) {
      out[o++] = kReplacement16;
      size = 1;
    } else if (size == 2) {
      out[o++] = static_cast<char16_t>((b & 0x1F) << 6 | (s[i + 1] & 0x3F));
    } else if (size == 3) {
      out[o++] = static_cast<char16_t>((b & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F));
    } else {
      // Overlong or out-of-range forms are not rejected; the arithmetic wraps
      // to 16 bits as it falls.
      const uint32_t v =
          ((b & 0x07u) << 18 | (s[i + 1] & 0x3Fu) << 12 | (s[i + 2] & 0x3Fu) << 6 | (s[i + 3] & 0x3Fu)) - 0x10000u;
      out[o++] = static_cast<char16_t>(0xD800u + (v >> 10));
      out[o++] = static_cast<char16_t>(0xDC00u + (v & 0x3FFu));
    }
    i += size;
  }
  if (cut_short)
    out[o++] = kReplacement16;
  return o;
}

size_t put_utf8(uint32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | c >> 6);
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | c >> 12);
    out[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | c >> 18);
  out[1] = static_cast<char>(0x80 | (c >> 12 & 0x3F));
  out[2] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

bool is_high(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Encodes into `out` (room for three bytes per input unit: a pair takes four
// for two units, a lone surrogate one); returns the bytes written.
size_t encode_utf8(const char16_t* s, size_t n, char* out) {
  size_t o = 0;
  char16_t pending = 0;  // a high surrogate waiting for its low half
  for (size_t i = 0; i < n; ++i) {
    const char16_t u = s[i];
    if (pending) {
      if (is_low(u)) {
        o += put_utf8(0x10000u + ((pending - 0xD800u) << 10) + (u - 0xDC00u), out + o);
        pending = 0;
        continue;
      }
      out[o++] = kReplacement8;
      pending = 0;
    }
    if (is_high(u)) {
      pending = u;
    } else if (is_low(u)) {
      // Only a high surrogate starts a pair; a low one on its own is lost.
      out[o++] = kReplacement8;
    } else {
      o += put_utf8(u, out + o);
    }
  }
  if (pending)
    out[o++] = kReplacement8;
  return o;
}

// Reserves `per_unit` output characters for each input unit after what the
// target holds, converts into that room and sets the length.
template <class In, class Out, class Convert>
HRESULT append_converted(const In* input, size_t count, StringBase<Out>* target, size_t per_unit, Convert convert) {
  if (!target || (!input && count != 0))
    return E_POINTER;
  if (count == 0)
    return S_OK;
  const size_t old = target->GetLength();
  if (count > (SIZE_MAX / 4 - old) / per_unit)
    return E_OUTOFMEMORY;
  Out* p = target->LockBuffer(old + per_unit * count);
  if (!p)
    return E_OUTOFMEMORY;
  target->UnlockBuffer(old + convert(input, count, p + old));
  return S_OK;
}

}  // namespace

HRESULT Utf8ToUtf16Append(const char* bytes, size_t count, StringW* target) {
  return append_converted(bytes, count, target, 1, [](const char* in, size_t n, char16_t* out) {
    return decode_utf8(reinterpret_cast<const unsigned char*>(in), n, out);
  });
}

HRESULT Utf16ToUtf8Append(const char16_t* units, size_t count, StringA* target) {
  return append_converted(units, count, target, 3, &encode_utf8);
}

}  // namespace YY::Base::Strings
