#include "mainapp/windows/recovery_test_support.h"

#include <stdlib.h>

#include <fstream>

#include "common/app_paths.h"
#include "mainapp/scancore/previewer.h"
#include "platform/folders/folders.h"
#include "platform/folders/scoped_temp_folder_test_support.h"

namespace vq::testing {

namespace {

struct Folders {
  Folders() {
    setenv("XDG_DATA_HOME", (data.path() + "/data").c_str(), 1);
    setenv("VQ_FAKE_GLANCE_DIR", glance.path().c_str(), 1);
    Previewer::GetInstance().SetProgramPath(GetProgramFilePath(u"GlanceFake"));
  }
  vq::platform::ScopedTempFolder data;
  vq::platform::ScopedTempFolder glance;
};

Folders& TheFolders() {
  static Folders* folders = new Folders();  // lives as long as the process
  return *folders;
}

}  // namespace

const std::string& RecoveryTestDataHome() {
  static const std::string home = TheFolders().data.path() + "/data";
  return home;
}

const std::string& RecoveryTestGlanceDir() { return TheFolders().glance.path(); }

std::vector<std::string> GlanceRuns() {
  std::vector<std::string> runs;
  std::ifstream in(RecoveryTestGlanceDir() + "/runs.log");
  for (std::string line; std::getline(in, line);)
    runs.push_back(line);
  return runs;
}

std::string NextGlanceRun(size_t before) {
  for (int i = 0; i < 1000; ++i) {
    const std::vector<std::string> runs = GlanceRuns();
    if (runs.size() > before)
      return runs.back();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "waited 10 s for the previewer to start";
  return {};
}

}  // namespace vq::testing
