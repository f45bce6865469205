#include "platform/process/process_exit.h"

#include <unistd.h>

namespace vq::platform {

void exit_process_now(int exit_code) { ::_exit(exit_code); }

}  // namespace vq::platform
