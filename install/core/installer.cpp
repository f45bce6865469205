#include "install/core/installer.h"

#include "common/app_settings.h"
#include "common/system_utils.h"
#include "install/core/desktop_entries.h"
#include "install/core/install_manifest.h"
#include "install/core/install_paths.h"
#include "install/core/payload_extractor.h"
#include "install/core/registration.h"
#include "install/core/setup_messages.h"
#include "install/logger/cx_logger.h"
#include "install/stats/stat_event.h"
#include "platform/base64/base64.h"
#include "platform/folders/folders.h"
#include "platform/privilege/spawn.h"
#include "platform/process/process_finder.h"
#include "platform/resource/resource.h"
#include "platform/text/utf.h"
#include "platform/window/message_queue.h"
#include "platform/window/remote_window.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"

namespace {

constexpr char16_t kHelperTag[] = u"Merrow - SetupHelper";
constexpr char16_t kKillTag[] = u"SetupHelper killApp";
constexpr auto kLaunchPause = std::chrono::milliseconds(2000);

std::string Join(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments)
    text += (text.empty() ? "" : " ") + argument;
  return text;
}

}  // namespace

InstallerEnvironment ProcessInstallerEnvironment() {
  InstallerEnvironment env;
  env.user_settings = vq::platform::SettingsStore::current_user();
  env.data_folder = vq::platform::xdg_data_home();
  env.applications_folder = env.data_folder.empty() ? "" : vq::platform::join_path(env.data_folder, "applications");
  env.desktop_folder = vq::platform::desktop_folder();
  env.payload = vq::res::find_resource(kPayloadResource, kPayloadResourceType);
  if (vq::platform::read_own_file_version(&env.own_version) != vq::platform::FileVersionStatus::Ok)
    env.own_version = {};
  env.report = ReportClientEvent;
  env.launch = [](const std::string& program, const std::vector<std::string>& arguments) {
    return vq::platform::spawn_detached({.program = program, .arguments = arguments}).pid != 0;
  };
  env.pause = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
  env.lang_string = LoadLangString;
  return env;
}

Installer::Installer(CSetupApp& app, InstallerEnvironment environment, CxLogger* logger)
    : app_(app), env_(std::move(environment)), logger_(logger) {}

Installer::~Installer() { JoinWorker(); }

void Installer::JoinWorker() {
  if (worker_.joinable())
    worker_.join();
}

void Installer::Log(std::u16string_view text) {
  if (logger_)
    logger_->Write(kHelperTag, u"%s", text);
}

void Installer::Report(std::u16string_view event, std::u16string_view channel) {
  if (env_.report)
    env_.report(event, UpdateExtText(update_), channel);
}

const std::string& Installer::GetInstallDir() {
  if (install_folder_.empty())
    install_folder_ = GetDefaultInstallDir(env_.user_settings, env_.data_folder);
  return install_folder_;
}

void Installer::SetInstallDir(std::string folder) { install_folder_ = std::move(folder); }

std::string Installer::GetInstalledMainExePath() { return vq::platform::join_path(GetInstallDir(), kMainProgramFile); }

std::u16string Installer::GetInstalledVersion() const { return ::GetInstalledVersion(env_.user_settings); }

bool Installer::isLowerSetup() const {
  return CompareVersions(GetInstalledVersion(), VersionText(env_.own_version)) > 0;
}

void Installer::PostSetupProgress(int value) {
  if (value <= 0)
    ++progress_;
  else if (value > progress_)
    progress_ = value;
  progress_ = std::clamp(progress_, 0, 100);
  if (window_)
    vq::win::post_message(window_, WM_SETUP_PROGRESS, 0, progress_);
}

void Installer::PostSetupResult(int code) {
  if (IsFinalSetupResult(code))
    final_result_ = code;
  if (window_)
    vq::win::post_message(window_, WM_SETUP_RESULT, 0, code);
}

bool Installer::runSetup() {
  if (vq::platform::path_exists(GetInstalledMainExePath()))
    update_ = true;
  Report(u"clientInstall_view", app_.GetInstallChannel());
  if (app_.isSilent()) {
    Log(u"runSetup silent");
    if (isLowerSetup()) {
      Log(u"runSetup isLowerSetup");
      refused_ = true;
    } else {
      runInstaller();
    }
    return false;
  }
  Log(u"runSetup window");
  if (const vq::win::Hwnd own = vq::win::find_window(kSetupWindowClass, nullptr)) {
    ForceForegroundWindow(own);
    Log(u"runSetup window already exist");
    return false;
  }
  if (const vq::win::RemoteWindow other = vq::win::find_remote_window(kSetupWindowClass, nullptr)) {
    vq::win::remote_show_window(other, vq::win::SW_RESTORE);
    Log(u"runSetup window already exist");
    return false;
  }
  return env_.create_window && env_.create_window(*this);
}

bool Installer::runInstaller() {
  Report(u"clientInstall_click", app_.GetInstallChannel());
  progress_ = 0;
  final_result_ = -1;
  GetInstallDir();
  if (window_) {
    PostSetupResult(kResultStarted);
    PostSetupProgress(0);
  }
  if (!env_.payload || env_.payload->empty()) {
    PostSetupResult(env_.payload ? kResultPayloadEmpty : kResultPayloadMissing);
    Log(u"runInstaller openEmbeddedFilesArchive false");
    PostSetupResult(kResultFailed);
    return false;
  }
  if (!window_) {
    InstallerThread();
    return true;
  }
  JoinWorker();  // a retry from the window starts after the earlier worker
  worker_ = vq::platform::Thread("Installer", [this] { InstallerThread(); });
  return true;
}

void Installer::InstallerThread() {
  Log(u"InstallerThread start");
  if (!killApp()) {
    Log(u"InstallerThread kill app false");
    PostSetupResult(kResultFailed);
    return;
  }
  if (!vq::platform::create_folders(install_folder_, 0755)) {
    if (logger_)
      logger_->Write(kHelperTag, u"extractInstallerFiles create dir[%s] error", install_folder_);
    PostSetupResult(kResultFolderFailed);
    Log(u"extractInstallerFiles create dir error");
    Log(u"InstallerThread extractInstallerFiles false");
    PostSetupResult(kResultFailed);
    return;
  }
  PostSetupProgress(0);
  if (!extractInstallerFiles()) {
    Log(u"InstallerThread extractInstallerFiles false");
    PostSetupResult(kResultFailed);
    return;
  }
  CreateShortcuts();
  if (!WriteUninstallKey(env_.user_settings, install_folder_, VersionText(env_.own_version),
                         InstallDateText(time(nullptr))))
    PostSetupResult(kResultUninstallKeyFailed);
  if (!WriteAppPaths(env_.user_settings, install_folder_))
    PostSetupResult(kResultAppPathsFailed);
  PostSetupProgress(0);
  AppSettings settings(&env_.user_settings);
  if (settings.GetAppChannel().empty()) {
    std::u16string channel = app_.GetInstallChannel();
    WriteAppChannel(env_.user_settings, channel.empty() ? u"setup" : channel);
  }
  if (window_ && env_.pause)
    env_.pause(kLaunchPause);
  if (!app_.isSilent() || app_.isShow())
    runApp();
  PostSetupResult(kResultFinished);
  Report(u"clientInstall_finish", u"");
}

bool Installer::killApp() {
  for (const char* name : kProductPrograms) {
    const std::string path = vq::platform::join_path(install_folder_, name);
    std::map<int, std::string> running;
    if (!vq::platform::find_processes_by_path(path, running))
      continue;
    if (app_.isSilent() && logger_)
      logger_->Write(kKillTag, u"theApp.isSilent() process=%hs will be killed", name);
    // One that will not end shows when its file cannot be replaced.
    (void)vq::platform::terminate_processes(running, env_.stop_wait);
  }
  return true;
}

bool Installer::extractInstallerFiles() {
  const PayloadListing listing = ListPayload(*env_.payload, logger_);
  if (listing.result != 0) {
    PostSetupResult(listing.result);
    return false;
  }
  // The manifest first, so whatever lands in the folder is listed even when
  // the run stops half-way.
  std::vector<std::string> paths;
  for (const PayloadItem& item : listing.items)
    paths.push_back(item.directory ? item.path + "/" : item.path);
  const std::vector<std::string> earlier = ReadInstallManifest(install_folder_).value_or(std::vector<std::string>{});
  if (!WriteInstallManifest(install_folder_, MergeManifestPaths(earlier, paths))) {
    if (logger_)
      logger_->Write(u"Reader - SetupHelper", u"extractFiles write file[%hs] error[%d]", kInstallManifestName, errno);
    PostSetupResult(kResultWriteFailed);
    return false;
  }
  const int result = ExtractPayload(*env_.payload, install_folder_, listing.total_bytes, logger_,
                                    [this](int percent) { PostSetupProgress(percent); });
  if (result != 0) {
    PostSetupResult(result);
    return false;
  }
  return true;
}

void Installer::CreateShortcuts() {
  const auto text = [this](const char16_t* id) {
    return vq::text::to_utf8(env_.lang_string ? env_.lang_string(id) : std::u16string());
  };
  ::CreateShortcuts(install_folder_, {text(u"STRID_MERROW_NAME"), text(u"STRID_MERROW_REMOVER_ONLY")},
                    env_.applications_folder, env_.desktop_folder);
}

std::vector<std::string> Installer::LaunchArguments() const {
  std::vector<std::string> arguments{"--from=setup"};
  const std::u16string encoded = app_.option(kOptParamBase64);
  if (encoded.empty())
    return arguments;
  const std::optional<std::vector<uint8_t>> decoded = vq::platform::base64_decode(vq::text::to_utf8(encoded));
  if (!decoded)
    return arguments;
  const std::u16string text = vq::text::from_utf8(std::string(decoded->begin(), decoded->end()));
  // The decoded text is a command line of its own; its words become the
  // program's further arguments.
  const std::vector<std::u16string> words = SplitCommandLine(u"- " + text);
  for (size_t i = 1; i < words.size(); ++i)
    arguments.push_back(vq::text::to_utf8(words[i]));
  return arguments;
}

bool Installer::runApp() {
  const std::string program = GetInstalledMainExePath();
  const std::vector<std::string> arguments = LaunchArguments();
  if (env_.launch)
    env_.launch(program, arguments);
  if (logger_)
    logger_->Write(kHelperTag, u"runApp [%hs] [%hs]", program, Join(arguments));
  return true;
}
