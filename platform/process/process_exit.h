// Ending the calling process at once: no atexit handler, static destructor
// or stdio flush runs (flush first what must not be lost). The exit code
// goes to the parent as with exit().
#pragma once

namespace vq::platform {

[[noreturn]] void exit_process_now(int exit_code);

}  // namespace vq::platform
