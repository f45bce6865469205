// VaultiqMain's process entry: the display, the crash reporter and the
// system's requests to end around the application object's Run.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "mainapp/app/crash_reporter.h"
#include "mainapp/app/stand_in_services.h"
#include "mainapp/app/termination.h"
#include "mainapp/foundation/log_writer.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "platform/process/termination_signals.h"
#include "platform/text/utf.h"
#include "platform/window/x11/backend_choice.h"

int main(int argc, char** argv) {
  // Before any other thread starts, so that only the watcher takes the signals.
  vq::platform::start_termination_watch(RequestTermination);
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
