// The two narrow code pages of on-disk and platform text, each any iconv name:
//
// - The "ANSI code page" of narrow format arguments and the main program's
//   narrow texts: CP1252 unless set_ansi_code_page changes it.
// - The "OEM code page" of 8.3 names: FAT keeps short names in the code page of
//   the machine that wrote them. CP437 until set_oem_code_page changes it; the
//   engine sets the one this machine's user would have (platform/locale).
//
// Decoding never fails: a byte the code page cannot decode becomes the Latin-1
// character of the same value (what Windows does for CP1252's unassigned
// bytes), so a damaged name still shows. Encoding replaces what the code page
// cannot represent with '?'. Every function may be called from any thread; a
// change applies to the whole process.
#pragma once

#include <string>
#include <string_view>

namespace vq::text {

std::string ansi_code_page();
// False, and no change, when iconv does not know the name.
[[nodiscard]] bool set_ansi_code_page(const std::string& name);

std::u16string ansi_to_utf16(std::string_view bytes);
std::string utf16_to_ansi(std::u16string_view text);

std::string oem_code_page();
// False, and no change, when iconv does not know the name.
[[nodiscard]] bool set_oem_code_page(const std::string& name);

std::u16string oem_to_utf16(std::string_view bytes);

// True when iconv can decode the code page.
bool code_page_known(const std::string& name);

}  // namespace vq::text
