// UTF-8 <-> UTF-16 conversions that append to a StringBase, as the account
// service and the browser host exchange text. Unlike platform/text/utf.h
// (which keeps lone surrogates for file names), these never fail on
// malformed input: what does not convert becomes "?".
//
// UTF-8 to UTF-16: a lead byte of 0xF8 or above, a stray continuation byte,
// or a lead byte whose continuation bytes are missing gives one "?" and the
// walk goes on at the next byte; a sequence cut short at the end of the input
// gives one "?" for the rest. Four-byte forms become surrogate pairs; overlong
// forms are not rejected, and three-byte forms of surrogates decode to that
// unit.
// UTF-16 to UTF-8: a high surrogate followed by a low one becomes one
// four-byte form; every other surrogate becomes "?".
//
// Results: E_POINTER without a target (or without input when the count is
// not zero), S_OK at once for an empty input, E_OUTOFMEMORY when the target
// cannot grow (the target is then unchanged), else S_OK.
#pragma once

#include <cstddef>

#include "yybase/base/hresult.h"
#include "yybase/strings/string_base.h"

namespace YY::Base::Strings {

HRESULT Utf8ToUtf16Append(const char* bytes, size_t count, StringW* target);
HRESULT Utf16ToUtf8Append(const char16_t* units, size_t count, StringA* target);

}  // namespace YY::Base::Strings
