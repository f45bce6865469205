// UTF-16 text, the product's wide-text type, and its conversions to UTF-8.
//
// Wide text is std::u16string / char16_t everywhere (Linux's wchar_t is 32
// bits). Conversions happen only at OS, path and library edges. They keep
// unpaired surrogates: a lone surrogate becomes its own three-byte sequence
// and decodes back to the same unit, so a damaged on-disk name survives a
// trip through a UTF-8 path unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vq::text {

// Lengths and copies of zero-terminated UTF-16 text; null counts as empty.
size_t u16_length(const char16_t* s);
std::u16string u16_from(const char16_t* s);

// UTF-16 to UTF-8; unpaired surrogates become three-byte sequences.
std::string to_utf8(std::u16string_view s);
// Appends one code point (or a lone surrogate) as UTF-8.
void append_utf8(std::string& out, char32_t c);

// UTF-8 to UTF-16; three-byte surrogate sequences decode to the unit they
// carry; every byte that starts no valid sequence becomes U+FFFD.
std::u16string from_utf8(std::string_view s);

// ASCII literal or text to UTF-16, byte by byte (for keys and fixed words).
std::u16string widen_ascii(std::string_view s);

// Case-insensitive equality of UTF-16 text: Unicode's simple case folding
// of each code point (platform/text/case_fold.h), as a registry compares
// names.
bool equals_ignore_case(std::u16string_view a, std::u16string_view b);

// Equality under ASCII case alone: A-Z match a-z, every other unit matches
// only itself. For names a trust decision rests on (a signer, a library to
// load, a digest's text), which must match as written: Unicode folding would
// let a look-alike through (ſ for s, the Kelvin sign for K).
bool equals_ignore_ascii_case(std::u16string_view a, std::u16string_view b);
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);

}  // namespace vq::text
