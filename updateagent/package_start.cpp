#include "updateagent/package_start.h"

#include <filesystem>
#include <system_error>

#include "common/command_line.h"
#include "platform/folders/folders.h"
#include "platform/privilege/spawn.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"
#include "updateagent/update_helpers.h"

using update_interface_helper::UpdateTaskInfo;

std::u16string BuildPackageParameters(const UpdateTaskInfo& task) {
  if (vq::text::equals_ignore_case(task.product_key, u"brz")) {
    if (!task.install_params.empty())
      return task.install_params;
    const std::u16string folder = update_helpers::GetAppDataPath(u"brzcoresdk");
    // A folder that cannot be made fails the package's own install, which reports it.
    (void)vq::platform::create_folders(vq::text::to_utf8(folder), 0700);
    return vq::text::wformat(
        u"--silent-install --force-install=ignoreold --notify-window=%d --brzcore-install --brzcore-forsdk "
        u"--install-path=\"%s\"",
        static_cast<int>(task.caller_window.value), folder.c_str());
  }
  std::u16string parameters = task.ext_param.empty() ? task.install_params : task.ext_param;
  if (!task.silent_switch.empty()) {
    const size_t at = parameters.find(task.silent_switch);
    if (task.answer_is_silent == 0 && at != std::u16string::npos)
      parameters.erase(at, task.silent_switch.size());
    else if (task.answer_is_silent != 0 && at == std::u16string::npos)
      parameters += u" " + task.silent_switch;
  }
  if (!task.tid_arg_prefix.empty())
    parameters += u" " + task.tid_arg_prefix + task.tid;
  return parameters;
}

bool StartPackage(const std::u16string& path, const std::u16string& parameters, int* error) {
  const std::string program = vq::text::to_utf8(path);
  std::vector<std::string> arguments;
  // The parameters are a command line of their own, without a program name.
  const std::vector<std::u16string> words = SplitCommandLine(u"- " + parameters);
  for (size_t i = 1; i < words.size(); ++i)
    arguments.push_back(vq::text::to_utf8(words[i]));
  std::error_code made_runnable;
  std::filesystem::permissions(program, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                               made_runnable);
  if (made_runnable) {
    if (error)
      *error = made_runnable.value();
    return false;
  }
  const vq::platform::SpawnResult started = vq::platform::spawn_detached({.program = program, .arguments = arguments});
  if (error)
    *error = started.error;
  return started.pid != 0;
}
