// Small stateless text helpers the programs share: conversions between
// UTF-16, UTF-8 and the ANSI code page, MD5 digests as hex text,
// unique ids, time texts and the size text of the windows. Every function
// may be called from any thread and never throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The program's own UTF-8 encoder: U+0000 becomes C0 80 and unpaired
// surrogates become three-byte sequences, so the result never holds a zero
// byte. The JSON and pipe texts of the program go through it. Null gives "".
std::string WideToUtf8(const char16_t* text);
std::string WideToUtf8(std::u16string_view text);
// UTF-8 to UTF-16; bytes that start no valid sequence become U+FFFD.
// Null gives "".
std::u16string Utf8ToWide(const char* text);
std::u16string Utf8ToWide(std::string_view text);
// Through UTF-16 to the ANSI code page (platform/text/codepage.h).
std::string Utf8ToAnsi(const char* text);
std::string WideToAnsi(const char16_t* text);
// The plain standard conversions (unpaired surrogates kept, U+0000 as 00).
std::string WideToUtf8String(std::u16string_view text);
std::u16string Utf8ToWideString(std::string_view text);

// The 16-byte MD5 digest as 32 lower-case hex digits; null or no bytes give
// an EMPTY text, not the digest of nothing.
std::string Md5HexString(const void* bytes, size_t count);
// Md5HexString of the text's WideToUtf8 bytes; null or empty give "".
std::string Md5OfWideString(const char16_t* text);
// Md5OfWideString of a new random GUID's text ("{XXXXXXXX-XXXX-...}").
std::string CreateUniqueId();
// A new random (version 4) GUID as upper-case text with braces.
std::u16string NewGuidText();
// The same GUID's 32 upper-case hex digits alone, without braces or dashes:
// the ids of requests and usage events.
std::u16string NewGuidDigits();

// "2024/01/01 10:00:00" as local time, in seconds since 1970; daylight
// saving is decided by the time zone rules for that date. A date alone
// ("2024/01/01") is 00:00:00 of that day. 0 when the text matches neither.
int64_t ParseTimeText(const char16_t* text);

// The size text of the windows: "-" for all bits set, "0.00 KB", "512 Byte",
// "1.50 KB", "0.98 MB", ... up to PB.
std::u16string FormatFileSize(uint64_t bytes);
