// Thread names as a debugger, top -H and /proc/<pid>/task/<tid>/comm show
// them (pthread_setname_np). Linux keeps at most 15 bytes; a longer name is
// cut at a UTF-8 character boundary. Any thread may call these; naming only
// ever affects the calling thread. Failures are ignored: a name is a
// diagnostic aid only.
#pragma once

#include <string>
#include <string_view>

namespace vq::platform {

void set_current_thread_name(std::string_view name);
std::string current_thread_name();

}  // namespace vq::platform
