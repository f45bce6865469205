#include "loginservice/app/login_app.h"

#include "common/app_paths.h"
#include "common/browser_scheme.h"
#include "common/log_writer.h"
#include "common/maker_libs.h"
#include "http/easy_curl.h"
#include "http/http_downloader.h"
#include "http/http_worker.h"
#include "loginservice/downloads/nuv_downloader.h"
#include "loginservice/pagewnd/service_windows.h"
#include "loginservice/server/nuv_user_server.h"
#include "loginservice/webview/page_host_client.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"
#include "platform/window/remote_window.h"
#include "zuruva/core/framework.h"

namespace {

const LongOption kLongOptions[] = {
    {kOptionLowRun, kOptionalArgument, nullptr, 0},
    {kOptionUserServer, kOptionalArgument, nullptr, 0},
    {nullptr, 0, nullptr, 0},
};

constexpr char16_t kPageHostClientPrefix[] = u"r8i";

// The program this process runs: the service registers itself for its URL
// scheme and relaunches itself, never the main program beside it.
std::u16string OwnProgramPath() { return vq::text::from_utf8(vq::platform::program_path()); }

// The end of start-up that every path takes: the downloader and the
// network library go.
void ShutdownNetwork() {
  ShutdownHttpDownloader();
  UnloadZelNetBase();
}

}  // namespace

const LongOption* GetLoginServerLongOptions() { return kLongOptions; }

bool HasOptionValue(const OptionsMap& map, const char16_t* name, const char16_t* value) {
  if (!name)
    return false;
  const auto it = map.find(name);
  if (it == map.end())
    return false;
  return !value || !*value || vq::text::equals_ignore_case(it->second, value);
}

ServiceModules DefaultServiceModules() {
  ServiceModules m;
  m.try_browser_callback = [](const std::vector<std::u16string>& arguments) {
    return nuv_page::TryHandleBrowserCallbackProtocol(arguments, nuv_page::ProcessHandOff());
  };
  m.init_page_host = [](const std::u16string& program_folder, const std::u16string& client_name) {
    // Without a host the service runs on; its pages stay in their loading view.
    (void)Nuv::init(program_folder, client_name, [](Webarbor::HRESULT hr) {
      WriteLog(kLogError, u"WebViewManger", __LINE__, u"[NuvStart]The browser host is lost: 0x%08X",
               static_cast<uint32_t>(hr));
    });
  };
  m.uninit_page_host = [] { Nuv::uninit(); };
  m.register_scheme = [](const std::u16string& app_name) {
    (void)RegisterBrowserCallbackScheme(app_name, OwnProgramPath());
  };
  return m;
}

CLoginApp::CLoginApp(ServiceModules modules) : modules_(std::move(modules)) {}

bool CLoginApp::RelaunchUnelevated(const std::u16string& program, const std::vector<std::u16string>& arguments,
                                   const ShellStartFacts& facts) {
  if (facts.process_rid != kIntegrityHigh)
    return true;
  // A plain search of the whole command line, as the option's own text.
  for (const std::u16string& argument : arguments) {
    if (argument.find(u"--lowrun") != std::u16string::npos)
      return true;
  }
  ProcessStartInfo info;
  info.application = program;
  info.command_line = arguments;
  if (info.command_line.empty())
    info.command_line.push_back(info.application);
  info.command_line.push_back(u"--lowrun");
  ProcessInformation started;
  if (!CreateProcessWithShellToken(info, &started, facts)) {
    WriteLog(kLogError, u"CLoginApp::RelaunchUnelevated", __LINE__,
             u"[NuvStart]No user to run as without root's rights; running on elevated");
    return true;
  }
  return false;
}

int CLoginApp::Run(const std::vector<std::u16string>& arguments) {
  if (modules_.try_browser_callback && modules_.try_browser_callback(arguments))
    return 0;
  ParseArguments(arguments, GetLoginServerLongOptions(), options_);
  if (!RelaunchUnelevated(OwnProgramPath(), arguments, CurrentShellStartFacts()))
    return 0;
  if (LoadZelNetBaseFile(FindMakerDll(u"ZelNetBase.dll")) != 0) {
    WriteLog(kLogError, u"CLoginApp::Run", __LINE__, u"[NuvStart]Load network module failed!");
    ShutdownNetwork();
    return 0;
  }
  if (!HasOptionValue(options_, kOptionUserServer, nullptr)) {
    ShutdownNetwork();
    return 0;
  }
  const int result = Serve(GetOption(options_, kOptionUserServer));
  ShutdownNetwork();
  return result;
}

int CLoginApp::Serve(const std::u16string& app_name) {
  const std::u16string client_name = std::u16string(kPageHostClientPrefix) + u"_" + app_name;
  zuruva::SetResourceZip(vq::res::ResourceName(kLoginServerSkinResource), u"SKIN", "");
  zuruva::Init(u"resources\\", u"themes\\default", u"lang", 1);
  httpworker::worker::GetInstance().Init();
  if (modules_.init_page_host)
    modules_.init_page_host(GetProgramFilePath(), client_name);
  if (modules_.register_scheme)
    modules_.register_scheme(app_name);

  NuvUserServer& server = NuvUserServer::GetInstance();
  auto windows = std::make_unique<nuv_page::ServiceWindows>(server, app_name);
  server.SetWindowManagers(windows->windows().ForUserServer());
  if (modules_.make_common_page) {
    server.SetCommonPageFactory(modules_.make_common_page);
  } else {
    server.SetCommonPageFactory([&windows](NuvUserServer& owner) {
      // Only the instance that serves: the browser sign-in's second start
      // finds its callback window.
      std::string error;
      if (!vq::win::serve_remote_windows(&error, [](std::u16string_view line) { VQ_LOG(kLogError, u"%s", line); }))
        WriteLog(kLogError, u"CLoginApp::Run", __LINE__, u"[NuvStart]No browser sign-in hand-off: %s", error);
      return windows->MakeCommonPage(owner);
    });
  }
  NuvDownloader::GetInstance().SetAvatarPathReceiver(
      [&server](const std::u16string& path) { server.SetAvatarPath(path); });
  const int result = server.RunNuvUserServer(app_name) ? 1 : 0;
  vq::win::stop_serving_remote_windows();
  server.EndCommonWnd();
  server.SetWindowManagers(nullptr);
  windows.reset();

  if (modules_.uninit_page_host)
    modules_.uninit_page_host();
  httpworker::worker::GetInstance().Uninit();
  zuruva::Shutdown();
  return result;
}
