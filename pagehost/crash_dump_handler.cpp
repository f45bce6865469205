#include "pagehost/crash_dump_handler.h"

#include "makerbase/maker_dll_locator.h"
#include "platform/crash/crash_handler.h"
#include "platform/folders/folders.h"
#include "platform/process/session_id.h"
#include "platform/text/utf.h"

namespace {

constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorAlreadyExists = 183;
constexpr uint32_t kErrorFunctionFailed = 1627;
constexpr size_t kLocatedPathUnits = 512;

}  // namespace

uint32_t InstallCrashDumpHandler() {
  char16_t uploader[kLocatedPathUnits] = {};
  if (const uint32_t error = LocateMakerDll(kDumpSenderName, uploader, kLocatedPathUnits); error != 0)
    return error;
  return InstallDumpFilter(uploader, 1);
}

uint32_t InstallDumpFilter(const std::u16string& uploader, uint32_t) {
  if (uploader.empty())
    return kErrorInvalidParameter;
  const std::string temp = vq::platform::private_temp_folder();
  const std::string executable = vq::platform::program_path();
  if (temp.empty() || executable.empty())
    return kErrorFunctionFailed;
  const std::string dump = vq::platform::join_path(
      temp, vq::platform::crash_dump_tag() + "_" + std::to_string(vq::platform::current_process_id()) + ".dmp");
  const vq::platform::CrashReportSetup setup{dump, vq::text::to_utf8(uploader), {dump, executable, "1"}};
  switch (vq::platform::install_crash_handler(setup)) {
    case vq::platform::CrashHandlerStatus::installed: return 0;
    case vq::platform::CrashHandlerStatus::already_installed: return kErrorAlreadyExists;
    case vq::platform::CrashHandlerStatus::invalid:
    case vq::platform::CrashHandlerStatus::failed: break;
  }
  return kErrorFunctionFailed;
}
