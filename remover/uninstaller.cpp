#include "remover/uninstaller.h"

#include <filesystem>
#include <map>
#include <system_error>

#include "common/app_settings.h"
#include "common/browser_scheme.h"
#include "common/system_utils.h"
#include "install/core/desktop_entries.h"
#include "install/core/install_paths.h"
#include "install/core/setup_app.h"
#include "install/core/setup_messages.h"
#include "install/logger/cx_logger.h"
#include "install/stats/stat_event.h"
#include "platform/folders/folders.h"
#include "platform/process/process_finder.h"
#include "platform/text/utf.h"
#include "platform/window/message_queue.h"
#include "platform/window/remote_window.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "remover/installed_files.h"

namespace {

constexpr char16_t kLogTag[] = u"Voredud - RemoverHelper";
constexpr char16_t kProductKey[] = u"Software\\Vaultiq";
constexpr char16_t kSettingsKey[] = u"Software\\Corvix\\Vaultiq";
constexpr char kLoginServerProgram[] = "NuvLoginServer";

bool KeyGone(vq::platform::SettingsStatus status) {
  return status == vq::platform::SettingsStatus::Ok || status == vq::platform::SettingsStatus::NotFound;
}

}  // namespace

UninstallEnvironment ProcessUninstallEnvironment() {
  UninstallEnvironment env;
  env.user_settings = vq::platform::SettingsStore::current_user();
  env.data_folder = vq::platform::xdg_data_home();
  env.applications_folder = env.data_folder.empty() ? "" : vq::platform::join_path(env.data_folder, "applications");
  env.config_folder = vq::platform::xdg_config_home();
  env.desktop_folder = vq::platform::desktop_folder();
  env.report = [](std::u16string_view event, std::u16string_view channel) {
    PostStatEvent(event, u"", kRemoverEntry, channel);
  };
  env.lang_string = LoadLangString;
  return env;
}

Uninstaller::Uninstaller(UninstallEnvironment environment, CxLogger* logger)
    : env_(std::move(environment)), logger_(logger) {
  install_folder_ = GetDefaultInstallDir(env_.user_settings, env_.data_folder);
  channel_ = AppSettings(&env_.user_settings).GetAppChannel();
}

void Uninstaller::Log(std::u16string_view text) {
  if (logger_)
    logger_->Write(kLogTag, u"%s", std::u16string(text).c_str());
}

void Uninstaller::Report(std::u16string_view event) {
  if (env_.report)
    env_.report(event, channel_);
}

std::string Uninstaller::user_data_folder() const {
  return env_.data_folder.empty() ? std::string() : vq::platform::join_path(env_.data_folder, "Vaultiq");
}

Uninstaller::~Uninstaller() { JoinWorker(); }

void Uninstaller::JoinWorker() {
  if (worker_.joinable())
    worker_.join();
}

bool Uninstaller::RemoverRun(bool silent) {
  Report(u"clientUninstall_view");
  if (silent) {
    Log(u"run silent");
    StartUninstall();
    return false;
  }
  Log(u"run window");
  if (const vq::win::Hwnd own = vq::win::find_window(kRemoverWindowClass, nullptr)) {
    ForceForegroundWindow(own);
    Log(u"run window already exist");
    return false;
  }
  if (const vq::win::RemoteWindow other = vq::win::find_remote_window(kRemoverWindowClass, nullptr)) {
    vq::win::remote_show_window(other, vq::win::SW_RESTORE);
    Log(u"run window already exist");
    return false;
  }
  return env_.create_window && env_.create_window(*this);
}

bool Uninstaller::StartUninstall() {
  Report(u"clientUninstall_click");
  if (!window_) {
    UninstallThread();
    return true;
  }
  PostResult(kResultStarted);
  PostProgress(1);
  JoinWorker();
  worker_ = vq::platform::Thread("uninstall", [this] { UninstallThread(); });
  return true;
}

void Uninstaller::UninstallThread() {
  PostResult(kResultStarted);
  PostProgress(10);
  KillProductProcesses();
  PostProgress(20);
  PostProgress(30);
  PostProgress(40);
  const bool removed = DeleteProductFiles();
  PostProgress(50);
  DeleteShortcuts();
  PostProgress(60);
  (void)env_.user_settings.delete_key(kUninstallKey);  // gone or not, the removal goes on
  PostProgress(70);
  DeleteProductRegistry();
  PostProgress(100);
  PostResult(removed ? kResultFinished : kResultFailed);
  Report(u"clientUninstall_finish");
}

void Uninstaller::PostProgress(int percent) {
  if (window_)
    vq::win::post_message(window_, WM_SETUP_PROGRESS, 0, percent);
}

void Uninstaller::PostResult(int code) {
  if (window_)
    vq::win::post_message(window_, WM_SETUP_RESULT, 0, code);
}

bool Uninstaller::KillProductProcesses() {
  if (install_folder_.empty())
    return true;
  for (const char* name : kProductPrograms) {
    std::map<int, std::string> running;
    if (vq::platform::find_processes_by_path(vq::platform::join_path(install_folder_, name), running))
      // One that will not end shows when its file cannot be replaced.
      (void)vq::platform::terminate_processes(running, env_.stop_wait);
  }
  return true;
}

bool Uninstaller::DeleteProductFiles() {
  bool removed = true;
  const std::string data = user_data_folder();
  if (!data.empty() && !DeleteFolderTree(data)) {
    Log(u"user data folder not removed");
    removed = false;
  }
  std::error_code error;
  if (install_folder_.empty() || !std::filesystem::exists(std::filesystem::symlink_status(install_folder_, error)))
    return removed;
  if (!DeleteInstalledFiles(install_folder_)) {
    Log(u"install folder not emptied: no install manifest, or files remain");
    removed = false;
  }
  return removed;
}

void Uninstaller::DeleteShortcuts() {
  const auto text = [this](const char16_t* id) {
    return vq::text::to_utf8(env_.lang_string ? env_.lang_string(id) : std::u16string());
  };
  const ShortcutPaths paths = GetShortcutPaths({text(u"STRID_MERROW_NAME"), text(u"STRID_MERROW_REMOVER_ONLY")},
                                               env_.applications_folder, env_.desktop_folder);
  if (!env_.applications_folder.empty()) {
    std::error_code ignored;
    std::filesystem::remove(paths.program_entry, ignored);
    std::filesystem::remove(paths.remover_entry, ignored);
    DeleteFolderTree(paths.start_menu_folder);
  }
  if (!paths.desktop_entry.empty()) {
    std::error_code ignored;
    std::filesystem::remove(paths.desktop_entry, ignored);
  }
}

bool Uninstaller::DeleteProductRegistry() {
  const bool app_paths = KeyGone(env_.user_settings.delete_key(kAppPathsKey));
  const bool product = KeyGone(env_.user_settings.delete_key(kProductKey));
  (void)env_.user_settings.delete_key(kSettingsKey);  // the user's own settings may stay
  DeleteSchemeHandlers();
  return app_paths && product;
}

void Uninstaller::DeleteSchemeHandlers() {
  if (env_.applications_folder.empty())
    return;
  // The service registers the path it runs from: the folder's own name, or
  // the one its links resolve to. The main program's scheme goes whatever
  // it names.
  std::vector<std::string> programs;
  if (!install_folder_.empty()) {
    programs.push_back(vq::platform::join_path(install_folder_, kLoginServerProgram));
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(install_folder_, error);
    if (!error && resolved.string() != install_folder_)
      programs.push_back(vq::platform::join_path(resolved.string(), kLoginServerProgram));
  }
  for (const std::string& scheme :
       UnregisterBrowserCallbackSchemes(programs, {kMainProgramAppName}, env_.applications_folder, env_.config_folder))
    Log(u"scheme handler removed: " + vq::text::from_utf8(scheme));
}
