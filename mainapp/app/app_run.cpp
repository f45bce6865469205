// VaultiqMainApp::Run: the main program's start-up, message loop and
// shutdown, in their fixed order. Everything here runs on the UI thread but
// the two DISK tasks.
#include <string>

#include "common/app_paths.h"
#include "common/app_settings.h"
#include "common/log_writer.h"
#include "common/maker_libs.h"
#include "mainapp/app/app_services.h"
#include "mainapp/app/termination.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/foundation/ui_texts.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/data_thread_manager.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "mainapp/scancore/scan_event_relay.h"
#include "mainapp/windows/process_end.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_loop.h"
#include "platform/window/message_queue.h"
#include "platform/window/remote_window.h"
#include "platform/window/window.h"
#include "zuruva.h"
#include "zuruva/atspi/atspi_bridge.h"

namespace {

struct UiFolders {
  const char16_t* language;
  const char16_t* theme;
  const char16_t* code;  // appLanguage
};

UiFolders FoldersForLanguage(int language) {
  switch (language) {
    case kLanguageChinese: return {u"lang\\zh-CN", u"themes\\zh-CN\\default", u"zh-cn"};
    case kLanguageRussian: return {u"lang\\ru-RU", u"themes\\ru-RU\\default", u"ru"};
    default: return {u"lang\\en-US", u"themes\\en-US\\default", u"en"};
  }
}

AppInfo MakeAppInfo() {
  AppInfo info = MainAppInfo();
  info.appLanguage = FoldersForLanguage(ReadLanguageSetting()).code;
  info.appTaskBarIcon = GetMainExePath();
  info.appChannel = GetAppChannel();
  info.appVersion = GetOwnFileVersion();
  return info;
}

// A main window still there when the loop ended (the display went away)
// goes now, before the workers stop: a worker sending to it would otherwise
// wait for ever. Sends already waiting are answered (with 0) on the way.
// Its going no longer ends the process: the shutdown is under way.
void CloseMainWindowForShutdown() {
  VaultiqMainApp& app = VaultiqMainApp::GetInstance();
  const vq::win::Hwnd main = app.GetMainHwnd();
  app.SetMainHwnd(vq::win::Hwnd{});
  KeepProcessWhenMainWindowGoes();
  if (vq::win::is_window(main) && vq::win::get_window_thread_id(main) == vq::win::get_current_thread_id())
    vq::win::destroy_window(main);
  vq::win::Msg ignored;
  vq::win::peek_message(&ignored, vq::win::Hwnd{}, 0, 0, vq::win::PM_NOREMOVE);
}

// The shutdown steps from the release of the disk model on.
void ShutdownQueuesAndFramework(AppServices& services) {
  WriteLog(kLogTrace, u"VaultiqMainApp::Run", __LINE__, u"shutting down");
  KrLogicManager::GetInstance().Shutdown();
  ThreadPool::PostTask(ThreadSlot::Disk, [&services] { services.ReleaseVdsService(); });
  zuruva::Shutdown();
  ThreadPool::StopAll();
  WriteLog(kLogTrace, u"VaultiqMainApp::Run", __LINE__, u"queues stopped");
}

int RunMessageLoop(VaultiqMainApp& app) {
  const uint64_t hook = vq::win::add_idle_hook([&app] { return app.Idle().OnIdle(); });
  // Assistive tools reach the windows when "zuruva.ini" switches automation on.
  zuruva::atspi::StartAtspiBridge("");
  const int exit_code = vq::win::MessageLoop().run();
  zuruva::atspi::StopAtspiBridge();
  vq::win::remove_idle_hook(hook);
  return exit_code;
}

}  // namespace

bool VaultiqMainApp::InitUiResources() {
  // The skin linked into the program, when there is one; without it the
  // framework reads the skin folder from the disk.
  zuruva::SetResourceZip(vq::res::ResourceName(111), u"SKIN", "");
  const UiFolders folders = FoldersForLanguage(ReadLanguageSetting());
  zuruva::Init(u"resources\\", folders.theme, folders.language, 1);
  // The scan core names volumes and categories in the user's language
  // without knowing the framework.
  SetUiTextLookup(&zuruva::GetLangText);
  return true;
}

int VaultiqMainApp::Run(const std::vector<std::u16string>& arguments, AppServices& services, const AppConfig& config) {
  OptionsMap options;
  ParseArguments(arguments, GetMainLongOptions(), options);
  SetArguments(arguments);
  SetOptions(std::move(options));
  int exit_code = 0;
  WriteLog(kLogTrace, u"VaultiqMainApp::init", __LINE__, u"start %s", GetOwnFileVersion());
  InitUiResources();
  LoadZelNetBase(0);
  ThreadPool::StartAll();
  WriteLog(kLogTrace, u"VaultiqMainApp::init", __LINE__, u"queues started");

  KrLogicManager& engine = KrLogicManager::GetInstance();
  const int code = config.engine_path.empty() ? engine.InitKrLogic() : engine.InitKrLogicFrom(config.engine_path);
  if (code != 0) {
    WriteLog(kLogError, u"VaultiqMainApp::init", 125, u"InitKrLogic failed with error code %d", code);
    ShutdownQueuesAndFramework(services);
    return exit_code;
  }
  WriteLog(kLogTrace, u"VaultiqMainApp::init", __LINE__, u"engine loaded");
  engine.SetScanRecordSink(&DataThreadManager::GetInstance());
  engine.SetScanEventRelay(&ScanProgressRelay::GetInstance());
  ThreadPool::PostTask(ThreadSlot::Disk, [&services] {
    if (!services.InitMerrowManager())
      WriteLog(kLogError, u"VaultiqMainApp::init", 131, u"InitMerrowManager failed");
  });

  const std::u16string server =
      config.login_server_path.empty() ? GetProgramFolderFile(kLoginServerExeName) : config.login_server_path;
  services.InitUserClient(MakeAppInfo(), server);
  if (vq::platform::is_regular_file(vq::text::to_utf8(server))) {
    if (!services.StartLoginServer())
      WriteLog(kLogError, u"VaultiqMainApp::Run", 63, u"LoginServer start failed");
  } else {
    WriteLog(kLogError, u"VaultiqMainApp::Run", 59, u"LoginServer init failed");
  }
  services.StartUsageEvents();

  if (services.CreateMainWindow()) {
    std::string error;
    if (!vq::win::serve_remote_windows(&error, [](std::u16string_view line) { VQ_LOG(kLogError, u"%s", line); }))
      WriteLog(kLogError, u"VaultiqMainApp::Run", __LINE__, u"other programs cannot reach the main window: %hs", error);
    HonourEarlyTermination();
    WriteLog(kLogTrace, u"VaultiqMainApp::Run", __LINE__, u"message loop running");
    exit_code = RunMessageLoop(*this);
    WriteLog(kLogTrace, u"VaultiqMainApp::Run", __LINE__, u"message loop ended with %d", exit_code);
  }

  services.StopUsageEvents();
  services.DestroyUserClient();
  vq::win::stop_serving_remote_windows();
  CloseMainWindowForShutdown();
  ShutdownQueuesAndFramework(services);
  return exit_code;
}
