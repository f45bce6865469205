// The environment zenity's folder chooser runs in.
//
// zenity (GTK) sets its locale up from the environment as a whole: when any
// variable names a locale this system lacks ("LANG=ru_RU.UTF-8" where only
// C.UTF-8 is installed), the set-up fails and zenity stays in the C locale,
// whose ASCII character set refuses a Chinese or Russian title. So every
// locale variable zenity gets names an installed locale, and its character
// set is UTF-8; the title itself is our own text in the UI language, given
// as an argument, and keeps that language whatever locale zenity runs in.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vq::platform {

// The locale every system has with a UTF-8 character set (the C library
// has it built in).
inline constexpr char kUtf8FallbackLocale[] = "C.UTF-8";

// Whether a locale name is one this system can load (newlocale).
bool locale_installed(std::string_view name);

// `env` ("NAME=value" entries) as zenity gets it. Without LC_ALL: a LANG this
// system lacks becomes C.UTF-8 and an LC_ variable naming a locale it lacks
// goes (its category then follows LANG). LC_ALL hides every other variable:
// one that names an installed UTF-8 locale is kept with the rest as it is;
// any other moves to LANG (C.UTF-8 when it is not installed) and the LC_
// variables go. Then LC_CTYPE becomes C.UTF-8 unless the character set is
// already UTF-8. Entries of other variables stay in their order.
std::vector<std::string> zenity_environment(char** env,
                                            const std::function<bool(std::string_view)>& installed = locale_installed);

}  // namespace vq::platform
