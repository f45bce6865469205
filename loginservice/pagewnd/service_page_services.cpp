#include "loginservice/pagewnd/service_page_services.h"

#include <utility>

#include "common/app_paths.h"
#include "common/log_writer.h"
#include "common/maker_libs.h"
#include "envelope/api_envelope.h"
#include "http/curl_task.h"
#include "loginservice/helpers/folder_pick.h"
#include "loginservice/helpers/service_helpers.h"
#include "loginservice/helpers/service_settings.h"
#include "loginservice/helpers/shell_open.h"
#include "platform/text/utf.h"

namespace nuv_page {
namespace {

constexpr char16_t kModule[] = u"NuvWebviewWnd";

std::string Utf8(const std::u16string& text) { return vq::text::to_utf8(text); }

}  // namespace

void NoPageWindowOpeners::ShowLoginWnd(const WndRequest& request) {
  WriteLog(kLogError, u"NoPageWindowOpeners::ShowLoginWnd", __LINE__, u"[%s]No window managers for appName[%s]",
           kModule, request.appName);
}

void NoPageWindowOpeners::ShowAccountWnd(const WndRequest& request) {
  WriteLog(kLogError, u"NoPageWindowOpeners::ShowAccountWnd", __LINE__, u"[%s]No window managers for appName[%s]",
           kModule, request.appName);
}

bool NoPageWindowOpeners::CreateCustomWnd(const CustomWndRequest& request) {
  WriteLog(kLogError, u"NoPageWindowOpeners::CreateCustomWnd", __LINE__,
           u"[%s]No window managers for appName[%s], funcName[%s]", kModule, request.appName, request.functionName);
  return false;
}

bool NoPageWindowOpeners::OpenBrowser(const std::u16string&, const std::u16string& trace_id, const Json::Value&,
                                      const std::u16string& app_name, int64_t, int) {
  WriteLog(kLogError, u"NoPageWindowOpeners::OpenBrowser", __LINE__,
           u"[%s]No browser sign-in for appName[%s], webTraceID[%s]", kModule, app_name, trace_id);
  return false;
}

ServicePageServices::Parts ServicePageServices::ProcessParts(PageWindowOpeners* openers) {
  Parts parts;
  parts.server = &NuvUserServer::GetInstance();
  parts.openers = openers;
  parts.downloader = &NuvDownloader::GetInstance();
  parts.http = &httpworker::worker::GetInstance();
  parts.page_host = [] { return ReadPageHost(); };
  parts.account_site = [] { return ReadAccountSite(); };
  parts.keys = [] { return LoadAccountApiKeys(); };
  return parts;
}

bool ServicePageServices::GetAppInfo(const std::u16string& app_name, std::u16string* channel, std::u16string* version) {
  *channel = parts_.server->GetAppChannel(app_name);
  *version = parts_.server->GetAppVersion(app_name);
  return !channel->empty() || !version->empty();
}

void ServicePageServices::NotifyCustomEvent(const std::u16string& event, const std::u16string& message) {
  parts_.server->NotifyCommonWndCustom(event, message);
  parts_.openers->NotifyCustomEvent(event, message);
}

bool ServicePageServices::OpenUrl(const std::u16string& url) { return ShellOpenUrl(url); }

bool ServicePageServices::OpenFile(const std::u16string& path) {
  return ShellExecuteViaExplorer(u"open", path, u"", u"", 1);
}

void ServicePageServices::ShowInFolder(const std::u16string& path) { OpenFolderSelectFile(path); }

std::u16string ServicePageServices::PickFolder(vq::win::Hwnd owner, const std::u16string& language) {
  return ::PickFolder(owner, CSIDL_PERSONAL, language);
}

int ServicePageServices::StartDownload(const std::u16string& url, const std::u16string& target, vq::win::Hwnd page) {
  return parts_.downloader->DownloadFile(url, target, page);
}

int ServicePageServices::StartHttpRequest(const std::string& url, const std::string& resolve,
                                          const std::string& post_data, httpworker::http_event* observer,
                                          std::weak_ptr<httpworker::weak> token) {
  auto task = std::make_unique<httpworker::curl_task>();
  task->SetConnectTimeoutMs(30000);
  task->SetTimeoutMs(60000);
  task->SetUrl(url);
  if (!resolve.empty())
    task->SetResolve(resolve);
  // An empty body leaves the request a GET.
  if (!post_data.empty())
    task->SetPostData(post_data);
  task->SetObserver(std::move(token), observer);
  return parts_.http->AddTask(std::move(task));
}

bool ServicePageServices::SignRequest(const Json::Value& request, Json::Value* out) {
  const AccountApiKeys keys = parts_.keys();
  return BuildSignedApiRequest(request, ApiParams(), keys.public_key, keys.signing_constant, out) == 1;
}

bool ServicePageServices::OpenReply(const std::string& reply_text, Json::Value* out) {
  int error = 0;
  return ParseApiReply(reply_text, out, parts_.keys().public_key, &error);
}

Json::Value ServicePageServices::SystemInfo() {
  // One id per process, so a page can tell this service's runs apart.
  static const std::string kProcessTid = Utf8(NewTraceId());
  Json::Value data(Json::objectValue);
  data["m2"] = Utf8(GetMachineId());
  data["mid"] = Utf8(GetMachineId2());
  data["sysver"] = Utf8(GetOsVersionText());
  data["xid"] = Utf8(parts_.server->CurrentUid());
  data["arch"] = "x64";  // the only build there is
  data["os_bit"] = "64";
  data["os_ver"] = Utf8(GetOsName());
  data["version"] = Utf8(GetOwnFileVersion());
  data["computerName"] = Utf8(GetComputerNameText());
  data["tid"] = kProcessTid;
  return data;
}

WebWindowEnv ServiceWindowEnv(NuvUserServer& server, PageServices* services, PageViewFactory* views) {
  WebWindowEnv env;
  env.services = services;
  env.views = views;
  env.register_page_window = [&server](vq::win::Hwnd window, bool add) {
    if (add) {
      server.AddPageWindow(window);
    } else {
      server.RemovePageWindow(window);
    }
  };
  env.app_identity = [&server](const std::u16string& app_name) {
    AppIdentity identity;
    identity.icon_path = server.GetAppTaskBarIcon(app_name);
    identity.cluster = server.GetAppTaskBarCluster(app_name);
    identity.model_id = server.GetAppModelId(app_name);
    return identity;
  };
  return env;
}

}  // namespace nuv_page
