#include "updateagent/export_records.h"

#include <mutex>

#include "platform/folders/folders.h"
#include "platform/settings/settings_store.h"
#include "platform/text/utf.h"
#include "updateagent/cab_update_server.h"

namespace {

constexpr char16_t kBrzGreenCoreKey[] = u"Software\\BrzGreenCore\\x64";
constexpr char16_t kNoEngineVersion[] = u"0.0.0.0000";

std::mutex skin_mu;
std::u16string skin_path;

bool FolderExists(const std::u16string& path) { return vq::platform::is_folder(vq::text::to_utf8(path)); }

}  // namespace

std::u16string TextOf(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

UpdateTaskInfo CommonTask(const CommonArgs& args) {
  UpdateTaskInfo task;
  task.app_name = TextOf(args.app_name);
  task.app_version = TextOf(args.app_version);
  task.plug_id = TextOf(args.plug_id);
  task.plug_app_name = TextOf(args.plug_app_name);
  task.plug_version = TextOf(args.plug_version);
  task.channel = TextOf(args.channel);
  task.new_channel = TextOf(args.new_channel);
  task.client_arch = TextOf(args.client_arch);
  task.silent = args.silent;
  task.silent_type = args.silent_type;
  task.last_active = args.last_active;
  task.is_force = args.is_force;
  return task;
}

UpdateTaskInfo AgentTask(const CommonArgs& common, const AgentArgs& agent, bool skin_package) {
  UpdateTaskInfo task = CommonTask(common);
  task.window_position = agent.window_position;
  task.install_params = TextOf(agent.install_params);
  (skin_package ? task.skin_package : task.theme_name) = TextOf(agent.theme_or_skin);
  task.display_name = TextOf(agent.display_name);
  task.icon_path = TextOf(agent.icon_path);
  task.silent_switch = TextOf(agent.silent_switch);
  task.download_page_url = TextOf(agent.download_page_url);
  task.environment = TextOf(agent.environment);
  task.biz = TextOf(agent.biz);
  task.tid_arg_prefix = TextOf(agent.tid_arg_prefix);
  return task;
}

UpdateTaskInfo CabTask(const CabArgs& args) {
  CommonArgs common;
  const char16_t** texts[] = {&common.app_name,     &common.app_version, &common.plug_id,     &common.plug_app_name,
                              &common.plug_version, &common.channel,     &common.new_channel, &common.client_arch};
  for (size_t i = 0; i < std::size(texts); ++i)
    *texts[i] = args.texts[i];
  UpdateTaskInfo task = CommonTask(common);
  task.environment = TextOf(args.environment);
  task.silent = args.silent;
  task.silent_type = args.silent_type;
  task.caller_window = args.caller_window;
  task.caller_message = args.caller_message;
  task.unpack_folder = TextOf(args.unpack_folder);
  task.reg_root = args.reg_root;
  task.reg_key = TextOf(args.reg_key);
  task.reg_version_value = TextOf(args.reg_version_value);
  task.reg_path_value = TextOf(args.reg_path_value);
  task.package_kind = update_interface_helper::kPackageCab;
  return task;
}

UpdateTaskInfo BrzGreenCoreCabTask(const char16_t* app_name, const char16_t* app_version, vq::win::Hwnd caller_window,
                                   int caller_message, const char16_t* environment) {
  UpdateTaskInfo task;
  task.caller_window = caller_window;
  task.caller_message = caller_message;
  task.environment = TextOf(environment);
  task.package_kind = update_interface_helper::kPackageCab;
  const vq::platform::SettingsStore user = vq::platform::SettingsStore::current_user();
  std::u16string version, path;
  // Missing values stay empty, and the record is then not exported.
  (void)user.get_string(kBrzGreenCoreKey, u"ver", &version);
  (void)user.get_string(kBrzGreenCoreKey, u"path", &path);
  if (!path.empty() && FolderExists(path) && !version.empty()) {
    task.silent = 1;
    task.silent_type = 1;
    task.plug_version = version;
  } else {
    task.silent = 0;
    task.plug_version = kNoEngineVersion;
  }
  task.unpack_folder = GetBrzGreenCoreInstallPath(true);
  task.client_arch = u"x64";
  task.app_name = TextOf(app_name);
  task.app_version = TextOf(app_version);
  task.plug_app_name = u"mardel_brz";
  task.reg_root = 2;
  task.reg_key = kBrzGreenCoreKey;
  task.reg_version_value = u"ver";
  task.reg_path_value = u"path";
  return task;
}

UpdateTaskInfo ReportTask(const ReportArgs& args) {
  UpdateTaskInfo task;
  task.biz = TextOf(args.biz);
  task.sub_biz = TextOf(args.sub_biz);
  task.ver = TextOf(args.ver);
  task.tid = TextOf(args.tid);
  task.action = TextOf(args.action);
  task.from = TextOf(args.from);
  task.new_channel = TextOf(args.channel);
  task.channel = TextOf(args.ochannel);
  task.environment = TextOf(args.environment);
  return task;
}

void KeepSkinPackagePath(const std::u16string& path) {
  std::lock_guard lock(skin_mu);
  skin_path = path;
}

std::u16string KeptSkinPackagePath() {
  std::lock_guard lock(skin_mu);
  return skin_path;
}
