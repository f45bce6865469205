#include "loginservice/helpers/shell_open.h"

#include "common/log_writer.h"
#include "envelope/api_keys.h"
#include "makerbase/text_routines.h"
#include "platform/folders/folders.h"
#include "platform/shell/file_manager.h"
#include "platform/text/utf.h"

namespace {

bool IsOpenVerb(std::u16string_view verb) { return verb.empty() || vq::text::equals_ignore_ascii_case(verb, u"open"); }

}  // namespace

std::u16string DesktopOpenerPath(const vq::platform::SettingsStore& user) {
  std::u16string path;
  if (user.get_string(kAccountApiKey, kDesktopOpenerSetting, &path) == vq::platform::SettingsStatus::Ok &&
      !path.empty()) {
    if (path.front() == u'/')
      return path;
    VQ_LOG(kLogError, u"The setting %s is no absolute path; %s is used", kDesktopOpenerSetting, kDefaultDesktopOpener);
  }
  return kDefaultDesktopOpener;
}

bool StartDesktopOpener(std::u16string_view target, std::u16string_view folder, const ShellStartFacts& facts) {
  // Elevated, only a start as the session's own (not root) user will do.
  if (facts.process_rid == kIntegrityHigh && PlanShellTokenStart(facts) != ShellStartPlan::kAsShellUser) {
    VQ_LOG(kLogError, u"Nothing is opened for an elevated service without a desktop user other than root");
    return false;
  }
  ProcessStartInfo info;
  info.application = DesktopOpenerPath(vq::platform::SettingsStore::current_user());
  info.command_line = {info.application, std::u16string(target)};
  info.current_directory = std::u16string(folder);
  ProcessInformation started;
  if (!CreateProcessWithShellToken(info, &started, facts)) {
    VQ_LOG(kLogError, u"The desktop opener %s did not start", info.application);
    return false;
  }
  return true;
}

bool ShellExecuteViaExplorer(std::u16string_view verb, std::u16string_view file, std::u16string_view parameters,
                             std::u16string_view folder, int) {
  if (file.empty() || !IsOpenVerb(verb) || !parameters.empty()) {
    VQ_LOG(kLogError, u"Only files and addresses are opened, without parameters");
    return false;
  }
  return StartDesktopOpener(file, folder, CurrentShellStartFacts());
}

bool ShellOpenUrl(std::u16string_view url_or_file) {
  if (url_or_file.empty())
    return false;
  return ShellExecuteViaExplorer(u"open", url_or_file, {}, {}, 5);  // SW_SHOW
}

void OpenFolderSelectFile(std::u16string_view path) {
  const std::string file = vq::text::to_utf8(StripLongPathPrefix(path));
  if (!vq::platform::path_exists(file))
    return;
  if (vq::platform::show_items_in_file_manager({file}))
    return;
  const size_t slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? file : slash == 0 ? std::string("/") : file.substr(0, slash);
  StartDesktopOpener(vq::text::from_utf8(folder), {}, CurrentShellStartFacts());
}
