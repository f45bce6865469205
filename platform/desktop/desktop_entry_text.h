// The text of freedesktop.org Desktop Entry files: an Exec line's
// arguments and the format's string values.
//
// Any thread; nothing throws.
#pragma once

#include <string>
#include <string_view>

namespace vq::platform {

// One argument of an Exec line, quoted when it holds a reserved character,
// with "%" doubled for the field codes.
std::string ExecArgument(std::string_view argument);
// A string value with the escapes of the format (\\, \n, \t, \r).
std::string EscapeDesktopValue(std::string_view value);

}  // namespace vq::platform
