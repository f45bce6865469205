// Opening a web page in the user's browser, in place of the shell's "open"
// verb: xdg-open, started detached with the address as its one argument
// (never through a shell). Only web addresses are opened, so a text from
// elsewhere cannot make it run a program or open a local file. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace vq::platform {

// An absolute "http://" or "https://" address (scheme in any case) with a
// host, and no blank or control character anywhere.
bool is_web_address(std::string_view url);

// False for anything but a web address, or when xdg-open is not found in
// PATH or does not start.
bool open_web_address(const std::string& url);

// The full path of an executable file named `name` in one of PATH's
// folders (in order), empty when there is none or `name` holds a '/'.
std::string find_program_in_path(std::string_view name);

}  // namespace vq::platform
