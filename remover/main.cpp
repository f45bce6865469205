// Remover's process entry: run from a copy in the temporary folder, then
// remove the product. The uninstall window does not exist yet, so every run
// is silent and needs no display.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/app_settings.h"
#include "common/command_line.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"
#include "platform/window/headless_desktop.h"
#include "remover/self_copy.h"
#include "remover/uninstaller.h"
#include "setup/installer/setup_app.h"
#include "setup/logger/cx_logger.h"
#include "setup/stats/stat_event.h"
#include "zuruva/core/framework.h"

namespace {

constexpr uint16_t kRemoverSkinResource = 111;
constexpr auto kStatGrace = std::chrono::milliseconds(2000);

const LongOption kRemoverOptions[] = {
    {u"silent", kOptionalArgument, nullptr, 0},
    {u"show", kOptionalArgument, nullptr, 0},
    {nullptr, 0, nullptr, 0},
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> passed(argv + 1, argv + argc);
  if (RunFromTemporaryCopy(GetModuleFilePath(), vq::platform::private_temp_folder(), passed))
    return 0;

  std::vector<std::u16string> arguments;
  arguments.reserve(argc);
  for (int i = 0; i < argc; ++i)
    arguments.push_back(vq::text::from_utf8(argv[i]));
  OptionsMap options;
  ParseArguments(arguments, kRemoverOptions, options);

  CxLogger* logger = CxLogger::Instance();
  vq::win::HeadlessConfig config;
  config.manual_clock = false;
  auto display = std::make_unique<vq::win::HeadlessDesktop>(config);
  InitSetupSkin(kRemoverSkinResource, ReadLanguageSetting());
  if (!HasOptionValue(options, u"silent", u""))
    logger->Write(u"Voredud - RemoverHelper", u"run window: no uninstall window yet, removing silently");
  {
    Uninstaller uninstaller(ProcessUninstallEnvironment(), logger);
    uninstaller.RemoverRun();
  }
  zuruva::Shutdown();
  display.reset();
  if (!WaitForStatEvents(kStatGrace)) {
    // A sending thread still runs: end without the static destructors it
    // could be using; its event is lost.
    std::fflush(nullptr);
    std::_Exit(0);
  }
  return 0;
}
