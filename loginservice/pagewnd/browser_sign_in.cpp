#include "loginservice/pagewnd/browser_sign_in.h"

#include <json/writer.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <span>

#include "common/json_utils.h"
#include "common/log_writer.h"
#include "loginservice/helpers/service_helpers.h"
#include "loginservice/helpers/shell_open.h"
#include "makerbase/text_routines.h"
#include "platform/folders/folders.h"
#include "platform/process/process_finder.h"
#include "platform/text/utf.h"
#include "platform/window/copy_data.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/remote_window.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"

namespace nuv_page {
namespace {

using namespace vq::win;
using vq::text::from_utf8;
using vq::text::to_utf8;

constexpr uint64_t kDefaultLifetimeMs = 900000;
constexpr uint64_t kShortestLifetimeMs = 60000;
constexpr uint64_t kLongestLifetimeMs = 1800000;
constexpr uint32_t kHandOffWaitMs = 2000;

// Styled JSON, percent-escaped with "%" itself: one query value.
std::u16string ToEscapedJsonText(const Json::Value& value) {
  return UrlEscape(from_utf8(Json::StyledWriter().write(value)), 1, kUrlEscapePercent);
}

bool ParseObject(const std::u16string& text, Json::Value* out) {
  return JsonParseText(to_utf8(text).c_str(), *out) && out->isObject();
}

}  // namespace

bool ParseCallbackData(const std::u16string& url, std::u16string* data) {
  const size_t start = url.find(u"data=");
  if (start == std::u16string::npos)
    return false;
  const size_t from = start + 5;
  const size_t end = url.find(u'&', from);
  const std::u16string raw = url.substr(from, end == std::u16string::npos ? std::u16string::npos : end - from);
  if (raw.empty())
    return false;
  *data = UrlUnescape(to_utf8(raw), 1);
  return !data->empty();
}

bool ParseCallbackHwnd(const std::u16string& data, uint64_t* window) {
  Json::Value object;
  return ParseObject(data, &object) && object.isMember("hWnd") && JsonGetUInt64(object["hWnd"], *window) &&
         *window != 0;
}

NuvBrowserManager::Env NuvBrowserManager::ProcessEnv() {
  Env env;
  env.now_ms = [] {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
  };
  env.open_url = [](const std::u16string& url) { return ShellOpenUrl(url); };
  env.new_trace_id = [] { return NewTraceId(); };
  return env;
}

bool NuvBrowserManager::OpenBrowser(const std::u16string& url, const std::u16string& web_trace_id,
                                    const Json::Value& web_params, const std::u16string& app_name, int64_t window,
                                    int seconds) {
  const char16_t* source = u"NuvBrowserManager::OpenBrowser";
  if (url.empty() || web_trace_id.empty() || app_name.empty() || window == 0) {
    // The address carries the page's parameters: its length only.
    WriteLog(kLogError, source, __LINE__,
             u"[NuvBrowser]OpenBrowser invalid params, url length[%d], webTraceID[%s], appName[%s], hWnd[%lld]",
             static_cast<int>(url.size()), web_trace_id, app_name, static_cast<long long>(window));
    return false;
  }
  const uint64_t lifetime = seconds <= 0 ? kDefaultLifetimeMs
                                         : std::clamp<uint64_t>(static_cast<uint64_t>(seconds) * 1000,
                                                                kShortestLifetimeMs, kLongestLifetimeMs);
  const std::u16string client_trace_id = env_.new_trace_id();
  if (client_trace_id.empty()) {
    WriteLog(kLogError, source, __LINE__, u"[NuvBrowser]OpenBrowser gen clientTraceID failed");
    return false;
  }
  // The table stays bounded: requests nobody answers would pile up.
  while (pending_.size() >= kMaxPendingSignIns) {
    const auto oldest = std::min_element(pending_.begin(), pending_.end(),
                                         [](const auto& a, const auto& b) { return a.second.order < b.second.order; });
    pending_.erase(oldest);
  }
  pending_[client_trace_id] = {window, web_trace_id, env_.now_ms() + lifetime, next_order_++};

  Json::Value page = web_params.isObject() ? web_params : Json::Value(Json::objectValue);
  page["webTraceID"] = to_utf8(web_trace_id);
  Json::Value client;
  client["clientTraceID"] = to_utf8(client_trace_id);
  client["hWnd"] = std::to_string(window);
  client["scheme"] = to_utf8(BrowserCallbackScheme(app_name));
  const std::u16string address = url + (url.find(u'?') == std::u16string::npos ? u"?" : u"&") + u"webParams=" +
                                 ToEscapedJsonText(page) + u"&clientParams=" + ToEscapedJsonText(client);
  if (!env_.open_url(address)) {
    pending_.erase(client_trace_id);
    WriteLog(kLogError, source, __LINE__, u"[NuvBrowser]OpenBrowser open url failed, url length[%d], webTraceID[%s]",
             static_cast<int>(address.size()), web_trace_id);
    return false;
  }
  return true;
}

bool NuvBrowserManager::HandleCallback(uintptr_t kind, std::string_view data, int64_t window, std::u16string* answer) {
  const char16_t* source = u"NuvBrowserManager::HandleCallback";
  if (kind != kBrowserCallbackKind || data.size() < 2)
    return false;
  std::u16string text((data.size() / 2) - 1, u'\0');
  std::memcpy(text.data(), data.data(), text.size() * 2);
  Json::Value object;
  if (!JsonParseText(to_utf8(text).c_str(), object)) {
    // The data carries the sign-in's result: its length only.
    WriteLog(kLogError, source, __LINE__, u"[NuvBrowser]HandleCallback parse data json failed, data length[%d]",
             static_cast<int>(text.size()));
    return false;
  }
  if (!object.isObject())
    return false;
  const Json::Value& id = object["clientTraceID"];
  const std::u16string client_trace_id =
      id.isString() ? from_utf8(id.asString()) : (id.isIntegral() ? from_utf8(id.asString()) : std::u16string());
  if (client_trace_id.empty()) {
    WriteLog(kLogError, source, __LINE__, u"[NuvBrowser]HandleCallback clientTraceID missing");
    return false;
  }
  const uint64_t now = env_.now_ms();
  std::erase_if(pending_, [now](const auto& entry) { return entry.second.deadline < now; });
  const auto found = pending_.find(client_trace_id);
  if (found == pending_.end()) {
    WriteLog(kLogError, source, __LINE__, u"[NuvBrowser]HandleCallback clientTraceID[%s] not found in pending",
             client_trace_id);
    return false;
  }
  if (found->second.window != window) {
    WriteLog(kLogError, source, __LINE__, u"[NuvBrowser]HandleCallback hWnd mismatch, registered[%lld], incoming[%lld]",
             static_cast<long long>(found->second.window), static_cast<long long>(window));
    return false;
  }
  Json::Value reply;
  reply["code"] = 0;
  reply["webTraceID"] = to_utf8(found->second.web_trace_id);
  reply["result"] = object["result"];
  pending_.erase(found);
  *answer = from_utf8(Json::StyledWriter().write(reply));
  return true;
}

bool RunsThisProgram(int32_t pid) {
  if (pid == 0)
    return true;
  const std::string own = vq::platform::program_path();
  const std::string other = vq::platform::process_image_path(pid);
  return !own.empty() && !other.empty() && vq::platform::is_same_path(own, other);
}

BrowserCallbackWindow::BrowserCallbackWindow(const std::u16string& app_name,
                                             std::function<bool(int32_t pid)> same_program,
                                             std::function<Hwnd(uint64_t id)> page_window)
    : same_program_(std::move(same_program)), page_window_(std::move(page_window)) {
  static std::once_flag registered;
  std::call_once(registered, [] { register_class(WndClass{0, &WindowProc, {}, kBrowserCallbackClass}); });
  hwnd_ = create_window_ex(0, kBrowserCallbackClass, app_name.c_str(), WS_POPUP, 0, 0, 0, 0, Hwnd{}, 0, nullptr);
  if (!hwnd_)
    return;
  set_window_long_ptr(hwnd_, GWL_USERDATA, reinterpret_cast<intptr_t>(this));
  set_remote_message_filter(hwnd_, RemoteMessageFilter{{}, {remote_only(kBrowserCallbackKind)}});
}

BrowserCallbackWindow::~BrowserCallbackWindow() {
  if (hwnd_ && is_window(hwnd_)) {
    set_window_long_ptr(hwnd_, GWL_USERDATA, 0);
    destroy_window(hwnd_);
  }
}

LResult BrowserCallbackWindow::WindowProc(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam) {
  auto* self = reinterpret_cast<BrowserCallbackWindow*>(  // NOLINT(performance-no-int-to-ptr)
      get_window_long_ptr(hwnd, GWL_USERDATA));
  if (self != nullptr && message == WM_COPYDATA)
    return self->OnCopyData(lparam);
  return def_window_proc(hwnd, message, wparam, lparam);
}

LResult BrowserCallbackWindow::OnCopyData(LParam lparam) {
  const char16_t* source = u"BrowserCallbackWindow::OnCopyData";
  const auto* copy = reinterpret_cast<const CopyDataStruct*>(lparam);  // NOLINT(performance-no-int-to-ptr)
  if (copy == nullptr || copy->dw_data != kBrowserCallbackKind || copy->lp_data == nullptr || copy->cb_data < 2)
    return 0;
  const int32_t sender = remote_copy_data_sender();
  if (!same_program_(sender)) {
    WriteLog(kLogError, source, __LINE__, u"[NuvBrowser]Callback refused: sender pid[%d] runs another program",
             static_cast<int>(sender));
    return 0;
  }
  std::u16string text((copy->cb_data / 2) - 1, u'\0');
  std::memcpy(text.data(), copy->lp_data, text.size() * 2);
  uint64_t id = 0;
  const Hwnd page = ParseCallbackHwnd(text, &id) ? page_window_(id) : Hwnd{};
  if (!page) {
    WriteLog(kLogError, source, __LINE__, u"[NuvBrowser]Callback names no page window, hWnd[%llu]",
             static_cast<unsigned long long>(id));
    return 0;
  }
  return send_message(page, WM_COPYDATA, 0, lparam);
}

CallbackHandOff ProcessHandOff() {
  CallbackHandOff hand_off;
  hand_off.deliver = [](const std::u16string& app_name, const std::u16string& data) {
    const char16_t* source = u"CLoginApp::TryHandleBrowserCallbackProtocol";
    const RemoteWindow window = find_remote_window(kBrowserCallbackClass, app_name.c_str());
    if (!window) {
      WriteLog(kLogError, source, __LINE__, u"[NuvBrowser]Protocol callback hWnd invalid, appName[%s]", app_name);
      return false;
    }
    if (!RunsThisProgram(window.pid)) {
      WriteLog(kLogError, source, __LINE__, u"[NuvBrowser]Protocol callback hWnd not owned by same exe, pid[%d]",
               static_cast<int>(window.pid));
      return false;
    }
    std::u16string text = data;
    text.push_back(u'\0');
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    LResult result = 0;
    return remote_send_copy_data(window, kBrowserCallbackKind, std::span<const uint8_t>(bytes, text.size() * 2),
                                 kHandOffWaitMs, &result);
  };
  return hand_off;
}

bool TryHandleBrowserCallbackProtocol(const std::vector<std::u16string>& arguments, const CallbackHandOff& hand_off) {
  const char16_t* source = u"CLoginApp::TryHandleBrowserCallbackProtocol";
  const std::u16string prefix = kBrowserSchemePrefix;
  const auto url = std::find_if(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end(),
                                [&prefix](const std::u16string& argument) {
                                  return argument.size() >= prefix.size() &&
                                         vq::text::equals_ignore_case(argument.substr(0, prefix.size()), prefix);
                                });
  if (url == arguments.end())
    return false;
  // The application is the scheme's rest, up to ":".
  const size_t colon = url->find(u':');
  const std::u16string app_name =
      url->substr(prefix.size(), colon == std::u16string::npos ? std::u16string::npos : colon - prefix.size());
  std::u16string data;
  uint64_t window = 0;
  if (!ParseCallbackData(*url, &data)) {
    WriteLog(kLogError, source, __LINE__, u"[NuvBrowser]Protocol callback parse data failed, url length[%d]",
             static_cast<int>(url->size()));
  } else if (!ParseCallbackHwnd(data, &window)) {
    WriteLog(kLogError, source, __LINE__, u"[NuvBrowser]Protocol callback parse hWnd failed, data length[%d]",
             static_cast<int>(data.size()));
  } else {
    hand_off.deliver(app_name, data);
  }
  return true;
}

}  // namespace nuv_page
