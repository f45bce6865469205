// The account service's per-user URL scheme, "nuvloginserver-" and the
// application's name in lower case, through which a sign-in in the user's
// browser comes back. It is registered as the desktop asks: an entry
// "<scheme>.desktop" in the user's applications folder whose Exec line
// starts this program with the address, handling the MIME type
// "x-scheme-handler/<scheme>", and made that type's default in the user's
// mimeapps.list.
//
// Any thread; nothing throws.
#pragma once

#include <string>

inline constexpr char16_t kBrowserSchemePrefix[] = u"nuvloginserver-";

// The application's scheme; empty when the name holds a character a scheme
// cannot carry (letters, digits, "+", "-" and "." only) or is empty.
std::u16string BrowserCallbackScheme(const std::u16string& app_name);

// Registers the scheme for `program`; false (logged, unless the name is
// empty) when the name cannot be a scheme or a file cannot be written.
bool RegisterBrowserCallbackScheme(const std::u16string& app_name, const std::u16string& program);
