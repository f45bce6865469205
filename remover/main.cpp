// Remover's process entry: run from a copy in the temporary folder, then
// remove the product, silently or behind the uninstall window; the crash
// reporter hears the start and the end, as in the main program.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/app_settings.h"
#include "common/command_line.h"
#include "common/crash_reporter.h"
#include "install/core/setup_app.h"
#include "install/logger/cx_logger.h"
#include "install/stats/stat_event.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/message_loop.h"
#include "platform/window/remote_window.h"
#include "platform/window/x11/backend_choice.h"
#include "remover/remover_wnd.h"
#include "remover/self_copy.h"
#include "remover/uninstaller.h"
#include "zuruva/core/framework.h"

namespace {

constexpr uint16_t kRemoverSkinResource = 111;
constexpr auto kStatGrace = std::chrono::milliseconds(2000);

const LongOption kRemoverOptions[] = {
    {u"silent", kOptionalArgument, nullptr, 0},
    {u"show", kOptionalArgument, nullptr, 0},
    {nullptr, 0, nullptr, 0},
};

// A silent run shows nothing, so it needs no display at all.
std::unique_ptr<vq::win::Backend> OpenDisplay(bool silent, std::string* error) {
  if (silent) {
    vq::win::HeadlessConfig config;
    config.manual_clock = false;
    return std::make_unique<vq::win::HeadlessDesktop>(config);
  }
  return vq::win::open_chosen_backend(error);
}

// From a copy in the temporary folder, the removal, silent or behind the
// window; the exit code.
int Run(int argc, char** argv) {
  std::vector<std::string> passed(argv + 1, argv + argc);
  if (RunFromTemporaryCopy(GetModuleFilePath(), vq::platform::private_temp_folder(), passed))
    return 0;
  std::vector<std::u16string> arguments;
  arguments.reserve(argc);
  for (int i = 0; i < argc; ++i)
    arguments.push_back(vq::text::from_utf8(argv[i]));
  OptionsMap options;
  ParseArguments(arguments, kRemoverOptions, options);
  const bool silent = HasOptionValue(options, u"silent", u"");

  CxLogger* logger = CxLogger::Instance();
  std::string error;
  std::unique_ptr<vq::win::Backend> display = OpenDisplay(silent, &error);
  if (!display) {
    std::fprintf(stderr, "Remover: no display for the window: %s\n", error.c_str());
    return 0;
  }
  InitSetupSkin(kRemoverSkinResource, ReadLanguageSetting());
  {
    UninstallEnvironment environment = ProcessUninstallEnvironment();
    environment.create_window = [](Uninstaller& uninstaller) {
      // A second start finds the window; other processes hand it nothing.
      std::string ignored;
      vq::win::serve_remote_windows(
          &ignored, [](std::u16string_view line) { CxLogger::Instance()->Write(u"RemoteWindows", u"%s", line); });
      return CreateRemoverWindow(uninstaller, ProcessRemoverWindowEnvironment());
    };
    Uninstaller uninstaller(std::move(environment), logger);
    if (uninstaller.RemoverRun(silent))
      vq::win::MessageLoop().run();
    uninstaller.JoinWorker();
  }
  vq::win::stop_serving_remote_windows();
  zuruva::Shutdown();
  display.reset();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // As the main program: told of the start before the run (the self-copy
  // included) and of its end after it. The copy looks for it beside itself.
  CrashReporter crash_reporter;
  crash_reporter.Initialize();
  const int exit_code = Run(argc, argv);
  crash_reporter.OnExiting();
  if (!WaitForStatEvents(kStatGrace)) {
    // A sending thread still runs: end without the static destructors it
    // could be using; its event is lost.
    std::fflush(nullptr);
    std::_Exit(exit_code);
  }
  return exit_code;
}
