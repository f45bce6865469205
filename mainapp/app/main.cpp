// VaultiqMain's process entry: the display, the crash reporter and the
// system's requests to end around the application object's Run.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/crash_reporter.h"
#include "common/log_writer.h"
#include "mainapp/app/stand_in_services.h"
#include "mainapp/app/termination.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "platform/disks/disks_document.h"
#include "platform/disks/volume_table.h"
#include "platform/process/termination_signals.h"
#include "platform/text/utf.h"
#include "platform/window/x11/backend_choice.h"

namespace {

// Diagnosis: "--print-disks" prints the disks-and-volumes document of this
// machine, as the disk model would get it, and nothing else runs.
constexpr char kPrintDisksSwitch[] = "--print-disks";

int PrintDisks() {
  const std::string text = vq::disks::disks_document_text(*vq::disks::VolumeTable::instance().refresh());
  std::printf("%s\n", text.c_str());
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], kPrintDisksSwitch) == 0)
    return PrintDisks();
  // Before any other thread starts, so that only the watcher takes the signals.
  // Without the watcher a signal ends the program the default way.
  (void)vq::platform::start_termination_watch(RequestTermination);
  std::string error;
  std::unique_ptr<vq::win::Backend> display = vq::win::open_chosen_backend(&error);
  if (!display) {
    WriteLog(kLogError, u"wWinMain", __LINE__, u"no display for the windows: %hs", error);
    std::fprintf(stderr, "VaultiqMain: no display for the windows: %s\n", error.c_str());
    return 1;
  }
  CrashReporter crash_reporter;
  crash_reporter.Initialize();

  std::vector<std::u16string> arguments;
  for (int i = 0; i < argc; ++i)
    arguments.push_back(vq::text::from_utf8(argv[i]));
  StandInServices services;
  const int exit_code = VaultiqMainApp::GetInstance().Run(arguments, services, AppConfig{});

  crash_reporter.OnExiting();
  vq::platform::stop_termination_watch();
  display.reset();
  return exit_code;
}
