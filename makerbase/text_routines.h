// Text routines of the account service: the ANSI counterpart of the main
// program's conversions, a UTF-8 test, URL escaping and unescaping, the
// long-path prefix and a lenient JSON integer.
//
// The "ANSI code page" is the process's narrow code page
// (platform/text/codepage.h). The account service runs with UTF-8 there,
// the code page of the Linux system, set by UseSystemAnsiCodePage at
// start-up; the conversions follow whatever the process has set. (The
// designed switch of the thread's locale has no counterpart: code pages are
// process-wide here.)
//
// Any thread; nothing throws.
#pragma once

#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Makes UTF-8 the process's ANSI code page.
void UseSystemAnsiCodePage();

// ANSI text to wide text; null gives "".
std::u16string AnsiToWide(const char* text);
std::u16string AnsiToWide(std::string_view text);

// Whether the bytes look like UTF-8 text with at least one multi-byte
// sequence: no zero 16-bit unit before the last two bytes, no UTF-16
// byte-order mark, only bytes that can occur in UTF-8, and well-formed
// sequences up to the last three bytes (a sequence cut off at the end is
// not held against the text). A UTF-8 byte-order mark makes it UTF-8;
// fewer than 2 bytes count as UTF-8; exactly 2 bytes, or 3 without the
// mark, never do.
bool IsUtf8Text(const void* bytes, size_t count);

// Percent-decoding: mode 0 reads the decoded bytes as ANSI text; mode 1 reads
// them as UTF-8 when IsUtf8Text says they are, else as mode 0. Escapes that
// are not "%" and two hexadecimal digits stay as they are. Empty input and
// other modes give "".
std::u16string UrlUnescape(std::string_view text, int mode);

// Escape flags of UrlEscape.
inline constexpr uint32_t kUrlEscapePercent = 64;  // "%" is escaped too

// Percent-encoding of what may not stand in a URL as it is: control
// characters, space, '"', '#', '<', '>', '[', '\', ']', '^', '`', '{', '|',
// '}', '~', DEL, every non-ASCII character, and "%" with kUrlEscapePercent.
// Modes 0 and 1 escape the text's UTF-8 bytes; mode 2 escapes the bytes of
// its ANSI form. Digits are upper-case ("%2F"). Empty input and other modes
// give ""; flags other than kUrlEscapePercent are ignored.
std::u16string UrlEscape(std::u16string_view text, int mode, uint32_t flags);

// The path without a leading "\\?\".
std::u16string StripLongPathPrefix(std::u16string_view path);

// An integral number in the int range as it is, a string read as a base-10
// integer, a boolean as 0 or 1; false for other types.
bool JsonGetIntOrBool(const Json::Value& value, int& out);
