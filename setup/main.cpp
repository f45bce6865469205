// Setup's process entry: the display, the options and the skin, then the
// install steps, silently or behind the setup window.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "install/core/installer.h"
#include "install/core/setup_app.h"
#include "install/core/setup_messages.h"
#include "install/logger/cx_logger.h"
#include "install/stats/stat_event.h"
#include "platform/settings/settings_store.h"
#include "platform/text/utf.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/message_loop.h"
#include "platform/window/remote_window.h"
#include "platform/window/x11/backend_choice.h"
#include "setup/windows/setup_wnd.h"
#include "zuruva/core/framework.h"

namespace {

// How long the last statistics events may take before the program ends.
constexpr auto kStatGrace = std::chrono::milliseconds(2000);

// A silent run shows nothing, so it needs no display at all.
std::unique_ptr<vq::win::Backend> OpenDisplay(bool silent, std::string* error) {
  if (silent) {
    vq::win::HeadlessConfig config;
    config.manual_clock = false;
    return std::make_unique<vq::win::HeadlessDesktop>(config);
  }
  return vq::win::open_chosen_backend(error);
}

// A silent run's exit code: what a window run's window would end with.
int SilentExitCode(const Installer& installer) {
  if (installer.refused())
    return kExitRefused;
  return installer.final_result() == kResultFinished ? kExitInstalled : kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  CxLogger* logger = CxLogger::Instance();
  CSetupApp app;
  std::vector<std::u16string> arguments;
  arguments.reserve(argc);
  for (int i = 0; i < argc; ++i)
    arguments.push_back(vq::text::from_utf8(argv[i]));
  app.ParseArguments(arguments);

  std::string error;
  std::unique_ptr<vq::win::Backend> display = OpenDisplay(app.isSilent(), &error);
  if (!display) {
    std::fprintf(stderr, "Setup: no display for the windows: %s\n", error.c_str());
    return kExitFailed;
  }
  app.InitUiResources(logger);
  int exit_code = kExitInstalled;
  {
    InstallerEnvironment environment = ProcessInstallerEnvironment();
    const int language = app.getInsLanguageType(logger);
    environment.create_window = [language](Installer& installer) {
      // A second start finds the window; other processes hand it nothing.
      std::string ignored;
      vq::win::serve_remote_windows(
          &ignored, [](std::u16string_view line) { CxLogger::Instance()->Write(u"RemoteWindows", u"%s", line); });
      return CreateSetupWindow(installer,
                               ProcessSetupWindowEnvironment(language, vq::platform::SettingsStore::current_user()));
    };
    Installer installer(app, std::move(environment), logger);
    if (installer.runSetup())
      exit_code = vq::win::MessageLoop().run();
    else if (app.isSilent())
      exit_code = SilentExitCode(installer);
    installer.JoinWorker();
  }
  vq::win::stop_serving_remote_windows();
  zuruva::Shutdown();
  display.reset();
  if (!WaitForStatEvents(kStatGrace)) {
    // A sending thread still runs: end without the static destructors it
    // could be using; its event is lost.
    std::fflush(nullptr);
    std::_Exit(exit_code);
  }
  return exit_code;
}
