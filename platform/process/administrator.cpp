#include "platform/process/administrator.h"

#include <unistd.h>

namespace vq::platform {

bool runs_as_root() { return ::geteuid() == 0; }

Command as_administrator(const std::string& program, const std::vector<std::string>& arguments, bool root) {
  if (root)
    return Command{program, arguments};
  Command command{"pkexec", {program}};
  command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
  return command;
}

}  // namespace vq::platform
