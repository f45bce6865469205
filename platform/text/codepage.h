// The "ANSI code page" of narrow on-disk and platform text (8.3 names, narrow
// format arguments). Configurable because media carry names in the code page
// of the machine that wrote them: CP1252 by default, CP936 for Chinese, any
// iconv name. The environment variable VQ_CODEPAGE sets it at start-up;
// set_ansi_code_page changes it for the whole process.
//
// Decoding never fails: a byte the code page cannot decode becomes the Latin-1
// character of the same value (what Windows does for CP1252's unassigned
// bytes), so a damaged name still shows. Encoding replaces what the code page
// cannot represent with '?'.
#pragma once

#include <string>
#include <string_view>

namespace vq::text {

std::string ansi_code_page();
// False, and no change, when iconv does not know the name.
bool set_ansi_code_page(const std::string& name);

std::u16string ansi_to_utf16(std::string_view bytes);
std::string utf16_to_ansi(std::u16string_view text);

}  // namespace vq::text
