// NuvLoginServer's process entry: the log's name, the crash reporter, a
// display for the windows (or none), then the service.
#include <memory>
#include <string>
#include <vector>

#include "common/crash_reporter.h"
#include "common/log_writer.h"
#include "loginservice/app/login_app.h"
#include "platform/text/utf.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/x11/backend_choice.h"

namespace {

// The service answers its pipe without a display too; its windows then go
// nowhere.
std::unique_ptr<vq::win::Backend> OpenDisplay() {
  std::string error;
  if (std::unique_ptr<vq::win::Backend> chosen = vq::win::open_chosen_backend(&error))
    return chosen;
  WriteLog(kLogError, u"wWinMain", __LINE__, u"[NuvStart]No display for the windows (%hs); running without one", error);
  vq::win::HeadlessConfig config;
  config.manual_clock = false;
  return std::make_unique<vq::win::HeadlessDesktop>(config);
}

}  // namespace

int main(int argc, char** argv) {
  SetProcessLogName(kLoginServerLogName);
  std::vector<std::u16string> arguments;
  arguments.reserve(static_cast<size_t>(argc));
  for (int i = 0; i < argc; ++i)
    arguments.push_back(vq::text::from_utf8(argv[i]));

  CrashReporter crash_reporter;
  crash_reporter.Initialize();
  const std::unique_ptr<vq::win::Backend> display = OpenDisplay();
  int exit_code = 0;
  {
    CLoginApp app;
    exit_code = app.Run(arguments);
  }
  crash_reporter.OnExiting();
  return exit_code;
}
