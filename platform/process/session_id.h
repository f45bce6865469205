// This process's identity: its process id and its parent's, and its login
// session in place of the desktop session id: the kernel's audit session
// (/proc/self/sessionid), which every process started from one login inherits. 0 when the kernel
// keeps no audit sessions or the process belongs to none (programs started
// outside a login). Any thread.
#pragma once

#include <cstdint>
#include <string>

namespace vq::platform {

int32_t current_process_id();
int32_t parent_process_id();
uint32_t current_session_id();
// The same from a text as the kernel writes it; 0 for anything else.
uint32_t parse_session_id(const std::string& text);

}  // namespace vq::platform
