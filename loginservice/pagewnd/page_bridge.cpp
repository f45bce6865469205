#include "loginservice/pagewnd/page_bridge.h"

#include <json/writer.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "common/log_rate_limit.h"
#include "common/log_writer.h"
#include "platform/json/json_text.h"
#include "platform/net/url_address.h"
#include "platform/text/utf.h"

namespace nuv_page {
namespace {

constexpr char16_t kModule[] = u"NuvWebviewWnd";

std::u16string Lower(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    if (c >= u'A' && c <= u'Z')
      c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return out;
}

std::u16string GetString(const Json::Value& args, const char* name) {
  const Json::Value& v = args[name];
  return v.isString() ? vq::text::from_utf8(v.asString()) : std::u16string();
}

int GetInt(const Json::Value& args, const char* name, int fallback) {
  const Json::Value& v = args[name];
  if (v.isBool())
    return v.asBool() ? 1 : 0;
  if (v.isIntegral() && v.isConvertibleTo(Json::intValue))
    return v.asInt();
  return fallback;
}

bool GetBool(const Json::Value& args, const char* name, bool fallback) {
  const Json::Value& v = args[name];
  if (v.isBool())
    return v.asBool();
  // Beyond the signed 64-bit range jsoncpp throws for asInt64.
  if (v.isIntegral())
    return v.isUInt64() ? v.asUInt64() != 0 : v.asInt64() != 0;
  return fallback;
}

Json::Value Code(int code) {
  Json::Value out(Json::objectValue);
  out["code"] = code;
  return out;
}

std::string JsonText(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}

// Page text for the log: bounded, control characters escaped.
std::u16string LoggableText(std::u16string_view text) {
  std::u16string out;
  for (char16_t c : text) {
    if (out.size() >= kMaxPageLogBytes) {
      out += u"...";
      break;
    }
    if (c < 0x20 || c == 0x7F) {
      static constexpr char16_t kHex[] = u"0123456789abcdef";
      out += u"\\x";
      out += kHex[(c >> 4) & 0xF];
      out += kHex[c & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

std::u16string SingleBackslashes(std::u16string path) {
  size_t at = 0;
  while ((at = path.find(u"\\\\", at)) != std::u16string::npos)
    path.erase(at, 1), ++at;
  return path;
}

// Where a web page comes from; refused for anything but http(s) and for a
// URL with userinfo, which a trusted page never has.
std::optional<vq::platform::UrlAddress> WebOrigin(std::u16string_view url) {
  vq::platform::Result<vq::platform::UrlAddress> parsed = vq::platform::parse_url_address(vq::text::to_utf8(url));
  if (!parsed || parsed->has_userinfo)
    return std::nullopt;
  parsed->scheme = vq::text::to_utf8(Lower(vq::text::from_utf8(parsed->scheme)));
  parsed->host_port.host = vq::text::to_utf8(Lower(vq::text::from_utf8(parsed->host_port.host)));
  if (parsed->scheme != "http" && parsed->scheme != "https")
    return std::nullopt;
  return std::move(*parsed);
}

}  // namespace

bool SameOrigin(std::u16string_view url, std::u16string_view origin_of) {
  const std::optional<vq::platform::UrlAddress> a = WebOrigin(url);
  const std::optional<vq::platform::UrlAddress> b = WebOrigin(origin_of);
  return a && b && a->scheme == b->scheme && a->host_port == b->host_port;
}

bool IsWebUrl(std::u16string_view url) { return WebOrigin(url).has_value(); }

std::u16string SafeBaseName(std::u16string_view name) {
  const size_t slash = name.find_last_of(u"/\\");
  std::u16string base(slash == std::u16string_view::npos ? name : name.substr(slash + 1));
  if (base.empty() || base == u"." || base == u"..")
    return {};
  for (char16_t c : base) {
    if (c < 0x20)
      return {};
  }
  return base;
}

std::u16string UniqueFileName(const std::u16string& folder, const std::u16string& file) {
  namespace fs = std::filesystem;
  const fs::path dir(vq::text::to_utf8(folder));
  const fs::path name(vq::text::to_utf8(file));
  const std::string stem = name.stem().string();
  const std::string extension = name.extension().string();
  for (int n = 0; n < 10000; ++n) {
    std::string candidate = name.string();
    if (n != 0) {
      candidate = stem;
      candidate.append(" (").append(std::to_string(n)).append(")").append(extension);
    }
    std::error_code error;
    const fs::path path = dir / candidate;
    const fs::path part = dir / (candidate + ".part");
    if (!fs::exists(fs::symlink_status(path, error)) && !fs::exists(fs::symlink_status(part, error))) {
      return vq::text::from_utf8(path.string());
    }
  }
  return {};
}

bool PageBridge::PageIsTrusted() const { return SameOrigin(window_->PageUrl(), services_->PageHostUrl()); }

bool PageBridge::Answer(const std::u16string& callback, const Json::Value& answer, std::function<void()> on_lost) {
  std::u16string script = callback + u"(" + vq::text::from_utf8(JsonText(answer)) + u")";
  if (script.size() > kMaxPageScriptUnits) {
    static LogRateLimit too_large(u"answers too large for the page");
    if (too_large.Allow())
      WriteLog(kLogError, u"NuvCefWebViewBase::CallPageFunction", __LINE__,
               u"[%s]An answer of %zu characters is too large for the page", kModule, script.size());
    Json::Value refused = Code(1);
    refused["msg"] = "the answer is too large";
    script = callback.size() < kMaxPageLogBytes ? callback + u"(" + vq::text::from_utf8(JsonText(refused)) + u")"
                                                : std::u16string();
    if (script.empty())
      return false;
  }
  return window_->RunPageScript(script, std::move(on_lost));
}

bool PageBridge::AppCmdInvoke(const std::u16string texts[4]) {
  const std::u16string& key = texts[1];
  Json::Value array;
  Json::Value args;
  const bool parsed = vq::json::parse_text(vq::text::to_utf8(texts[2]), &array) && array.isArray() &&
                      array.size() > 1 && array[1].isString() && vq::json::parse_text(array[1].asString(), &args) &&
                      args.isObject();
  if (!parsed) {
    static LogRateLimit malformed(u"malformed page calls");
    if (malformed.Allow())
      WriteLog(kLogError, u"NuvCefWebViewBase::AppCmdInvoke", __LINE__,
               u"[%s]OnCtrlInvokeTransfer failed with appName[%s], functionKey[%s]", kModule, window_->AppName(),
               window_->FuncName());
    return false;
  }
  std::u16string callback;
  const Json::Value& name = args["callbackName"];
  if (name.isString()) {
    callback = vq::text::from_utf8(name.asString());
  } else if (name.isNumeric()) {
    callback = vq::text::from_utf8(JsonText(name));
  }
  if (!PageIsTrusted()) {
    static LogRateLimit refusals(u"page calls from outside the page host");
    if (refusals.Allow())
      WriteLog(kLogError, u"NuvCefWebViewBase::AppCmdInvoke", __LINE__,
               u"[%s]Refused functionKey[%s] from a page outside the page host", kModule, LoggableText(key));
    const std::u16string lower = Lower(key);
    if (lower.rfind(u"register", 0) != 0 && lower != u"printlogs") {
      Json::Value refused = Code(1);
      refused["msg"] = "not allowed";
      Answer(callback, refused);
    }
    return false;
  }
  OnCtrlInvokeTransfer(key, args, callback);
  return true;
}

void PageBridge::OnCtrlInvokeTransfer(const std::u16string& key, const Json::Value& args,
                                      const std::u16string& callback) {
  const std::u16string lower = Lower(key);
  if (RunTableKey(lower, args, callback))
    return;
  if (window_->OnExtraInvoke(key, args))
    return;
  Json::Value answer = Code(1);
  answer["msg"] = "you called a non-existent interface";
  Answer(callback, answer);
}

bool PageBridge::RunTableKey(const std::u16string& lower, const Json::Value& args, const std::u16string& callback) {
  return RunWindowKey(lower, args, callback) || RunAccountKey(lower, args, callback) ||
         RunTransferKey(lower, args, callback) || RunRegisterKey(lower, args, callback);
}

std::u16string PageBridge::AppNameOf(const Json::Value& args) const {
  return window_->AppName().empty() ? GetString(args, "appName") : window_->AppName();
}

WndRequest PageBridge::ReadRequest(const Json::Value& args) const {
  WndRequest request;
  request.appName = AppNameOf(args);
  request.appGroup = window_->AppGroup().empty() ? GetString(args, "appGroup") : window_->AppGroup();
  request.wndTitle = GetString(args, "wndTitle");
  request.urlAppend = GetString(args, "urlAppend");
  request.traceID = GetString(args, "traceID");
  request.topmost = args.isMember("topmost") ? GetBool(args, "topmost", false) : window_->IsTopmost();
  const Json::Value& owner = args["hWnd"];
  if (owner.isInt64()) {
    request.hWnd = owner.asInt64();
  } else if (window_->IsVisible()) {
    request.hWnd = window_->NativeId();
  }
  request.width = GetInt(args, "width", 0);
  request.height = GetInt(args, "height", 0);
  return request;
}

bool PageBridge::RunWindowKey(const std::u16string& lower, const Json::Value& args, const std::u16string& callback) {
  if (lower == u"openurl") {
    const std::u16string url = GetString(args, "url");
    // Only web addresses reach the desktop's opener.
    Answer(callback, Code(url.empty() || !IsWebUrl(url) ? 1 : 0));
    if (!url.empty() && IsWebUrl(url))
      services_->OpenUrl(url);
  } else if (lower == u"closewnd") {
    if (window_->FuncName() == u"NuvCommonWnd") {
      Answer(callback, Code(1));
    } else {
      Answer(callback, Code(0));
      window_->Close();
    }
  } else if (lower == u"stopmove") {
    window_->StopMove();
    Answer(callback, Code(0));
  } else if (lower == u"startmove") {
    window_->StartMove();
    Answer(callback, Code(0));
  } else if (lower == u"istopmost") {
    Json::Value answer = Code(0);
    answer["topmost"] = window_->IsTopmost();
    Answer(callback, answer);
  } else if (lower == u"showdevtools") {
    window_->ShowDevTools();
    Answer(callback, Code(0));
  } else if (lower == u"setwindowsize") {
    Answer(callback, Code(0));
    int width = 0;
    int height = 0;
    window_->GetSize(&width, &height);
    window_->SetSize(GetInt(args, "width", width), GetInt(args, "height", height));
  } else if (lower == u"switchwndvisible") {
    window_->SwitchVisible(GetBool(args, "visible", true));
    Answer(callback, Code(0));
  } else if (lower == u"printlogs") {
    const std::u16string logs = GetString(args, "logs");
    const std::u16string level = args.isMember("level") ? GetString(args, "level") : u"trace";
    if (!logs.empty() && Lower(level) == u"error") {
      WriteLog(kLogError, u"NuvCefWebViewBase::OnCtrlInvokeTransfer", __LINE__,
               u"[%s]Print web log with appName[%s], functionKey[%s], logs[%s]", kModule, window_->AppName(),
               window_->FuncName(), LoggableText(logs));
    }
  } else if (lower == u"switchinterfacelogs") {
    Answer(callback, Code(0));
  } else {
    return false;
  }
  return true;
}

bool PageBridge::RunAccountKey(const std::u16string& lower, const Json::Value& args, const std::u16string& callback) {
  if (lower == u"signout" || lower == u"queryuserinfo" || lower == u"logoutsuccess") {
    const std::u16string app = AppNameOf(args);
    if (app.empty() && lower == u"signout") {
      Answer(callback, Code(1));
      return true;
    }
    if (lower == u"signout")
      services_->RequestLogout(app);
    if (lower == u"queryuserinfo")
      services_->RequestUserInfo(app);
    if (lower == u"logoutsuccess")
      services_->FiresLogout(app);
    Answer(callback, Code(0));
  } else if (lower == u"fireevent") {
    const int event = GetInt(args, "event", 0);
    const Json::Value params = args["data"].isObject() ? args["data"] : Json::Value(Json::objectValue);
    const Json::Value& apps = args["appName"];
    if (apps.isArray() && !apps.empty()) {
      for (const Json::Value& app : apps) {
        if (app.isString())
          services_->SendInfoToApp(vq::text::from_utf8(app.asString()), event, params);
      }
    } else {
      services_->BroadcastInfo(event, params);
    }
    Answer(callback, Code(0));
  } else if (lower == u"getappinfo") {
    std::u16string channel;
    std::u16string version;
    services_->GetAppInfo(AppNameOf(args), &channel, &version);
    Json::Value answer = Code(0);
    answer["appChannel"] = vq::text::to_utf8(channel);
    answer["appVersion"] = vq::text::to_utf8(version);
    Answer(callback, answer);
  } else if (lower == u"loginsuccess") {
    services_->FiresLogin(args);
    Answer(callback, Code(0));
    if (services_->IsSignedIn()) {
      services_->CloseAllLoginWnds();
      services_->RequestCookies();
    }
  } else if (lower == u"openloginwnd") {
    const WndRequest request = ReadRequest(args);
    if (GetBool(args, "force", false) || !services_->IsSignedIn()) {
      services_->ShowLoginWnd(request);
    } else if (args.isMember("traceID")) {
      WndEvent event;
      event.traceID = request.traceID;
      event.type = 2;
      event.appendMsg = u"已经是登录状态";
      services_->SendWndEvent(request.appName, event);
    }
    Answer(callback, Code(0));
  } else if (lower == u"openaccountwnd") {
    services_->ShowAccountWnd(ReadRequest(args));
    Answer(callback, Code(0));
  } else if (lower == u"opencustomwnd") {
    const WndRequest base = ReadRequest(args);
    CustomWndRequest request;
    request.url = GetString(args, "url");
    request.functionName = GetString(args, "funcName");
    request.wndTitle = base.wndTitle;
    request.urlAppend = base.urlAppend;
    request.traceID = base.traceID;
    request.appName = base.appName;
    request.appGroup = base.appGroup;
    request.hWnd = base.hWnd;
    request.width = base.width;
    request.height = base.height;
    request.topmost = base.topmost;
    Answer(callback, Code(services_->CreateCustomWnd(request) ? 0 : 1));
  } else if (lower == u"getloginstatus") {
    Json::Value answer = Code(0);
    answer["status"] = services_->IsSignedIn() ? 1 : 0;
    Answer(callback, answer);
  } else if (lower == u"notifycustommsg") {
    services_->NotifyCustomEvent(GetString(args, "event"), GetString(args, "msg"));
    Answer(callback, Code(0));
  } else if (lower == u"openbrowserforcallback") {
    const std::u16string url = GetString(args, "url");
    const std::u16string trace = GetString(args, "webTraceID");
    const std::u16string app = AppNameOf(args);
    const bool opened = !url.empty() && IsWebUrl(url) && !trace.empty() && !app.empty() &&
                        services_->OpenBrowser(url, trace, args["webParams"], app, window_->NativeId(),
                                               GetInt(args, "expireSeconds", 0));
    Answer(callback, Code(opened ? 0 : 1));
  } else if (lower == u"getsysteminfo") {
    Json::Value answer = Code(0);
    answer["data"] = services_->SystemInfo();
    Answer(callback, answer);
  } else {
    return false;
  }
  return true;
}

bool PageBridge::RunTransferKey(const std::u16string& lower, const Json::Value& args, const std::u16string& callback) {
  if (lower == u"encryptdata") {
    Json::Value out(Json::objectValue);
    Answer(callback, services_->SignRequest(args, &out) ? out : Code(1));
  } else if (lower == u"decryptdata") {
    const Json::Value& params = args["params"];
    Json::Value out(Json::objectValue);
    if (!params.isObject()) {
      Answer(callback, Code(1));
    } else {
      Answer(callback, services_->OpenReply(JsonText(params), &out) ? out : Code(2));
    }
  } else if (lower == u"downloadfile") {
    DownloadFile(args, callback);
  } else if (lower == u"openfile") {
    OpenDownloaded(args, callback, false);
  } else if (lower == u"openfilefolder") {
    OpenDownloaded(args, callback, true);
  } else if (lower == u"gethttprequest") {
    const Json::Value& url = args["url"];
    const Json::Value& post = args["post_data"];
    const int task = services_->StartHttpRequest(url.isString() ? url.asString() : std::string(),
                                                 args["resolve"].isString() ? args["resolve"].asString() : "",
                                                 post.isString() ? post.asString() : std::string(), this, alive_);
    if (task == 0) {
      Answer(callback, Code(1));
    } else {
      http_callbacks_[task] = callback;
    }
  } else {
    return false;
  }
  return true;
}

bool PageBridge::RunRegisterKey(const std::u16string& lower, const Json::Value& args, const std::u16string& callback) {
  static const std::pair<const char16_t*, std::u16string PageBridge::*> kRegisters[] = {
      {u"registerloginnotify", &PageBridge::login_callback_},
      {u"registerlogoutnotify", &PageBridge::logout_callback_},
      {u"registerdownloadnotify", &PageBridge::download_callback_},
      {u"registeruserswitchnotify", &PageBridge::user_switch_callback_},
      {u"registergetcookiesnotify", &PageBridge::cookies_callback_},
      {u"registerbrowserforcallbacknotify", &PageBridge::browser_callback_}};
  for (const auto& [name, member] : kRegisters) {
    if (lower == name) {
      this->*member = callback;
      return true;
    }
  }
  if (lower == u"registercustomnotify") {
    const std::u16string event = GetString(args, "event");
    if (!event.empty())
      custom_callbacks_[event] = callback;
    return true;
  }
  return false;
}

void PageBridge::DownloadFile(const Json::Value& args, const std::u16string& callback) {
  const std::u16string url = GetString(args, "url");
  const std::u16string name = SafeBaseName(GetString(args, "fileName"));
  if (url.empty() || name.empty() || !IsWebUrl(url)) {
    Answer(callback, Code(1));
    return;
  }
  const std::u16string folder =
      services_->PickFolder(window_->IsVisible() ? window_->Handle() : vq::win::Hwnd{}, window_->Language());
  if (folder.empty()) {
    Answer(callback, Code(2));
    return;
  }
  const std::u16string target = UniqueFileName(folder, name);
  const int task = target.empty() ? 0 : services_->StartDownload(url, target, window_->Handle());
  if (task == 0) {
    Answer(callback, Code(3));
    return;
  }
  downloaded_.insert(target);
  Json::Value answer = Code(0);
  answer["taskID"] = task;
  Answer(callback, answer);
}

void PageBridge::OpenDownloaded(const Json::Value& args, const std::u16string& callback, bool show_in_folder) {
  const std::u16string path = SingleBackslashes(GetString(args, "filePath"));
  if (path.empty()) {
    Answer(callback, Code(1));
    return;
  }
  // Only what this page window downloaded: a page may not run or reveal
  // other files.
  std::error_code error;
  const bool known = downloaded_.count(path) != 0 && std::filesystem::exists(vq::text::to_utf8(path), error);
  if (!known) {
    WriteLog(kLogError, u"NuvCefWebViewBase::OnCtrlInvokeTransfer", __LINE__,
             u"[%s]Refused to open a file this window did not download", kModule);
  } else if (show_in_folder) {
    services_->ShowInFolder(path);
  } else {
    services_->OpenFile(path);
  }
  Answer(callback, Code(known ? 0 : 1));
}

void PageBridge::OnPageNotify(uint64_t what) {
  const std::u16string* name = nullptr;
  switch (what) {
    case kPageNotifyLogin: name = &login_callback_; break;
    case kPageNotifyLogout: name = &logout_callback_; break;
    case kPageNotifyUserSwitch: name = &user_switch_callback_; break;
    case kPageNotifyCookies: name = &cookies_callback_; break;
    default: return;
  }
  if (!name->empty())
    Answer(*name, Code(0));
}

void PageBridge::OnDownloadProgress(int task_id, int percent) {
  if (download_callback_.empty())
    return;
  Json::Value answer = Code(0);
  answer["taskID"] = task_id;
  answer["percent"] = percent;
  Answer(download_callback_, answer);
}

void PageBridge::OnBrowserCallback(bool accepted, const std::u16string& text) {
  if (accepted && !browser_callback_.empty())
    window_->RunPageScript(browser_callback_ + u"(" + text + u")");
}

void PageBridge::OnHttpResult(int task_id, int error, const std::string& body) {
  const auto it = http_callbacks_.find(task_id);
  if (it == http_callbacks_.end())
    return;
  Json::Value answer(Json::objectValue);
  if (error == 0 && body.size() <= kMaxHttpAnswerBytes && !vq::json::parse_text(body, &answer)) {
    answer = Json::Value(Json::objectValue);
  }
  const std::u16string callback = it->second;
  http_callbacks_.erase(it);
  Answer(callback, answer);
}

void PageBridge::OnHttpTaskDone(int task_id, int result, std::unique_ptr<httpworker::http_task> task) {
  OnHttpResult(task_id, result, task != nullptr && result == 0 ? task->TakeResponseBody() : std::string());
}

void PageBridge::DeliverCustomEvent(const std::u16string& event, const std::u16string& message) {
  const auto it = custom_callbacks_.find(event);
  if (it == custom_callbacks_.end() || it->second.empty())
    return;
  Json::Value answer = Code(0);
  answer["msg"] = vq::text::to_utf8(message);
  Answer(it->second, answer);
}

}  // namespace nuv_page
