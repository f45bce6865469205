#include "pagehost/qtengine/qt_engine_test_support.h"

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

namespace pagehost::testing {

std::vector<std::pair<std::string, std::string>> QtHostEnvironment(const std::string& display) {
  std::vector<std::pair<std::string, std::string>> environment{{"DISPLAY", display}};
  // Without a session bus, D-Bus would fork a launcher from a thread of the
  // sanitised host, and the child could hang on a lock held at fork.
  environment.emplace_back("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  // Qt WebEngine's own code deletes some objects through a base of another
  // size (found when a renderer dies); that finding is not ours.
  const char* asan = std::getenv("ASAN_OPTIONS");
  environment.emplace_back("ASAN_OPTIONS",
                           (asan && *asan ? std::string(asan) + ":" : std::string()) + "new_delete_type_mismatch=0");
  if (const char* source = std::getenv("VQ_SOURCE_DIR"))
    environment.emplace_back("LSAN_OPTIONS",
                             std::string("suppressions=") + source + "/pagehost/qtengine/lsan-suppressions.txt");
  return environment;
}

std::vector<pid_t> Helpers(pid_t host) {
  std::vector<std::pair<pid_t, pid_t>> parents;  // pid, parent
  std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
  for (dirent* entry; proc && (entry = ::readdir(proc.get()));) {
    const pid_t pid = std::atoi(entry->d_name);
    if (pid <= 0)
      continue;
    std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
      continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    parents.emplace_back(pid, parent);
  }
  std::vector<pid_t> family{host};
  for (size_t i = 0; i < family.size(); ++i) {
    for (const auto& [pid, parent] : parents) {
      if (parent == family[i])
        family.push_back(pid);
    }
  }
  family.erase(family.begin());
  return family;
}

std::vector<pid_t> Renderers(pid_t host) {
  std::vector<pid_t> renderers;
  for (const pid_t pid : Helpers(host)) {
    // A stream's buffer throws when the process ends while it is read;
    // the stream itself only fails.
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
    std::string text;
    std::getline(cmdline, text, '\0');
    if (text.find("--type=renderer") != std::string::npos)
      renderers.push_back(pid);
  }
  return renderers;
}

}  // namespace pagehost::testing
