#include "remover/self_copy.h"

#include <filesystem>
#include <system_error>

#include "common/crash_reporter.h"
#include "platform/fd/small_file.h"
#include "platform/folders/folders.h"
#include "platform/module/module.h"
#include "platform/privilege/spawn.h"
#include "platform/text/utf.h"

namespace {

bool CopyProgram(const std::string& from, const std::string& to) {
  return vq::platform::copy_file_whole(from, to, 0700).ok();
}

// The copy loads the crash reporter from its own folder, as every program
// does; it must find the one of the program it was copied from, never one an
// earlier version left there.
void CopyCrashReporter(const std::string& running, const std::string& temp_folder) {
  const std::string file = vq::platform::module_file_name(vq::text::to_utf8(kCrashReporterModule));
  const std::string from = vq::platform::join_path(std::filesystem::path(running).parent_path().string(), file);
  const std::string to = vq::platform::join_path(temp_folder, file);
  if (vq::platform::is_regular_file(from) && CopyProgram(from, to))
    return;
  std::error_code ignored;
  std::filesystem::remove(to, ignored);
}

}  // namespace

bool RunFromTemporaryCopy(const std::string& running, const std::string& temp_folder,
                          const std::vector<std::string>& arguments) {
  if (running.empty() || temp_folder.empty())
    return false;
  const std::string target = vq::platform::join_path(temp_folder, kRemoverCopyName);
  if (vq::text::equals_ignore_ascii_case(running, target))
    return false;
  if (!CopyProgram(running, target))
    return false;
  CopyCrashReporter(running, temp_folder);
  return vq::platform::spawn_detached({.program = target, .arguments = arguments}).pid != 0;
}
