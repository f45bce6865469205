// The executable a running process of this user was started from, in place of
// asking a process handle for its image file name. Any thread.
#pragma once

#include <string>

namespace vq::platform {

// The resolved path of /proc/<pid>/exe; empty when the process is gone or
// cannot be looked at.
std::string process_image_path(int pid);

}  // namespace vq::platform
