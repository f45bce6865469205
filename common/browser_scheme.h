// The account service's per-user URL scheme, "nuvloginserver-" and the
// application's name in lower case, through which a sign-in in the user's
// browser comes back. It is registered as the desktop asks: an entry
// "<scheme>.desktop" in the user's applications folder whose Exec line
// starts this program with the address, handling the MIME type
// "x-scheme-handler/<scheme>", and made that type's default in the user's
// mimeapps.list. The uninstaller takes them back.
//
// Any thread; nothing throws.
#pragma once

#include <string>
#include <vector>

inline constexpr char16_t kBrowserSchemePrefix[] = u"nuvloginserver-";
// The application name the main program starts the account service with
// ("--user_server="), and so the one whose scheme the service registers.
inline constexpr char16_t kMainProgramAppName[] = u"Dezud";

// The application's scheme; empty when the name holds a character a scheme
// cannot carry (letters, digits, "+", "-" and "." only) or is empty.
std::u16string BrowserCallbackScheme(const std::u16string& app_name);

// Registers the scheme for `program`; false (logged, unless the name is
// empty) when the name cannot be a scheme, a file cannot be written, or the
// user's mimeapps.list cannot be parsed (it then stays byte for byte).
bool RegisterBrowserCallbackScheme(const std::u16string& app_name, const std::u16string& program);

// The desktop entry a scheme is registered with for `program` (UTF-8).
std::string BrowserSchemeEntryText(const std::string& scheme, const std::string& program);

// Takes back what the registration made for a program among `programs` (one
// program under its folder's several names) or for the schemes of
// `app_names` whatever program their entries name: each
// "nuvloginserver-*.desktop" of the folder `applications` that is a regular
// file holding exactly the entry written for it is removed, and so is its
// scheme's line in the defaults of `config`/mimeapps.list when it names that
// entry. Entries of other programs and schemes, edited entries, links, other
// lines and a list that is a link or cannot be parsed stay byte for byte.
// The schemes taken back.
std::vector<std::string> UnregisterBrowserCallbackSchemes(const std::vector<std::string>& programs,
                                                          const std::vector<std::u16string>& app_names,
                                                          const std::string& applications, const std::string& config);
