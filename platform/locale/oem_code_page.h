// Which OEM code page this machine's user has: the code page that 8.3 names
// are written in by a system set up for the user's locale (437 for US
// English, 850 for Western Europe, 866 for Russian, 936 for Chinese, ...).
//
// The first of these that names a code page iconv knows decides:
//   1. the environment variable VQ_CODEPAGE,
//   2. the string or DWORD "oemCodePage" under "Software\Corvix\Vaultiq\Config"
//      in the current user's settings,
//   3. the code page of the locale in LC_ALL, LC_CTYPE or LANG (the first
//      one set), CP437 for "C", "POSIX" and locales without one of their own.
// A code page is an iconv name ("CP850", "GBK") or a Windows number ("850").
// Reads the environment and the settings store on each call; any thread.
#pragma once

#include <string>
#include <string_view>

namespace vq::platform {

std::string system_oem_code_page();

// The OEM code page of a locale name such as "de_DE.UTF-8" or "sr_RS@latin".
std::string oem_code_page_for_locale(std::string_view locale);

// "850" becomes "CP850"; other names stay as they are. "" when iconv does not
// know the result.
std::string code_page_name(std::string_view text);

}  // namespace vq::platform
