// The script bridge of the account service's page windows: decodes the
// calls a page makes ("IPC_ViewHost_AppCmdInvoke"), runs the key, answers the
// page, and pushes sign-in, download and custom-event notices to it.
//
// Pages are outside input. A key runs only while the page's main frame is at
// the configured page host's origin; URLs handed on must be http(s); a
// download's name is reduced to a base name in the folder the user chose;
// only files this bridge downloaded are opened or shown; page texts logged
// are bounded.
//
// UI thread only.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "http/http_worker.h"
#include "loginservice/server/pipe_records.h"
#include "platform/window/win_types.h"

namespace nuv_page {

inline constexpr int kPageNotifyLogin = 0;
inline constexpr int kPageNotifyLogout = 1;
inline constexpr int kPageNotifyUserSwitch = 2;
inline constexpr int kPageNotifyCookies = 4;
// Bodies above this answer the page an empty object.
inline constexpr size_t kMaxHttpAnswerBytes = 16u << 20;
// Longest page log text written to the log.
inline constexpr size_t kMaxPageLogBytes = 4096;
// The longest answer script: it travels to the browser host as UTF-16 in one
// message of at most 16 MiB, and a longer one would end the connection. A
// longer answer reaches the page as {"code":1,"msg":"the answer is too large"}.
inline constexpr size_t kMaxPageScriptUnits = 7u << 20;

// What the bridge needs of the window that shows the page.
class PageWindow {
 public:
  virtual ~PageWindow() = default;
  virtual const std::u16string& AppName() const = 0;
  virtual const std::u16string& AppGroup() const = 0;
  virtual const std::u16string& FuncName() const = 0;
  virtual const std::u16string& Language() const = 0;
  // The main frame's last address.
  virtual const std::u16string& PageUrl() const = 0;
  virtual bool IsTopmost() const = 0;
  virtual bool IsVisible() const = 0;
  // The window's native id (0 headless).
  virtual int64_t NativeId() const = 0;
  // The window in this process: download progress goes to it.
  virtual vq::win::Hwnd Handle() const = 0;
  // Runs `name`(`json`) in the page; false when there is no page view.
  // When it took the script, `on_lost` (may be empty) runs once, later, on
  // this thread, if the script never reaches the page after all.
  virtual bool RunPageScript(const std::u16string& script, std::function<void()> on_lost = {}) = 0;
  virtual void Close() = 0;
  virtual void StartMove() = 0;
  virtual void StopMove() = 0;
  // Stores the size (100 % pixels) and applies it, clamped to the work area.
  virtual void SetSize(int width, int height) = 0;
  virtual void GetSize(int* width, int* height) const = 0;
  virtual void ShowDevTools() = 0;
  virtual void SwitchVisible(bool visible) = 0;
  // Keys a window adds; true when it ran the key.
  virtual bool OnExtraInvoke(const std::u16string& key, const Json::Value& args) = 0;
};

// The rest of the service as the bridge uses it: the user server, the
// window managers, the desktop, the transfers and the machine facts.
class PageServices {
 public:
  virtual ~PageServices() = default;
  // The configured page host ("scheme://host[:port]..."); pages elsewhere get
  // no bridge.
  virtual std::u16string PageHostUrl() = 0;
  virtual bool IsSignedIn() = 0;
  virtual void RequestLogout(const std::u16string& app_name) = 0;
  virtual void RequestUserInfo(const std::u16string& app_name) = 0;
  virtual void RequestCookies() = 0;
  virtual void FiresLogin(const Json::Value& account) = 0;
  virtual void FiresLogout(const std::u16string& app_name) = 0;
  virtual void SendInfoToApp(const std::u16string& app_name, int code, const Json::Value& params) = 0;
  virtual void BroadcastInfo(int code, const Json::Value& params) = 0;
  virtual void SendWndEvent(const std::u16string& app_name, const WndEvent& event) = 0;
  virtual bool GetAppInfo(const std::u16string& app_name, std::u16string* channel, std::u16string* version) = 0;
  virtual void ShowLoginWnd(const WndRequest& request) = 0;
  virtual void ShowAccountWnd(const WndRequest& request) = 0;
  virtual bool CreateCustomWnd(const CustomWndRequest& request) = 0;
  virtual void CloseAllLoginWnds() = 0;
  virtual void NotifyCustomEvent(const std::u16string& event, const std::u16string& message) = 0;
  virtual bool OpenBrowser(const std::u16string& url, const std::u16string& trace_id, const Json::Value& params,
                           const std::u16string& app_name, int64_t window, int expire_seconds) = 0;
  // A browser sign-in's hand-off (copy-data kind `kind`) to `window` (its
  // server id): true with the page's answer text when it is accepted.
  virtual bool HandleBrowserCallback(uintptr_t kind, std::string_view data, int64_t window, std::u16string* text) = 0;
  virtual bool OpenUrl(const std::u16string& url) = 0;
  virtual bool OpenFile(const std::u16string& path) = 0;
  virtual void ShowInFolder(const std::u16string& path) = 0;
  // The folder the user picked, empty when none; modal over `owner` (none:
  // no window).
  virtual std::u16string PickFolder(vq::win::Hwnd owner, const std::u16string& language) = 0;
  // A download task id, 0 when it could not start; progress goes to `page`
  // as WM_PAGE_DOWNLOAD_PROGRESS.
  virtual int StartDownload(const std::u16string& url, const std::u16string& target, vq::win::Hwnd page) = 0;
  // An HTTP task id, 0 when it could not be queued; the finished task goes
  // to `observer` while `token` lives.
  virtual int StartHttpRequest(const std::string& url, const std::string& resolve, const std::string& post_data,
                               httpworker::http_event* observer, std::weak_ptr<httpworker::weak> token) = 0;
  // "encryptData" and "decryptData"; false on failure.
  virtual bool SignRequest(const Json::Value& request, Json::Value* out) = 0;
  virtual bool OpenReply(const std::string& reply_text, Json::Value* out) = 0;
  virtual Json::Value SystemInfo() = 0;
};

// True when `url` is at the same scheme, host and port as `origin_of`.
bool SameOrigin(std::u16string_view url, std::u16string_view origin_of);
// True for an absolute http or https URL.
bool IsWebUrl(std::u16string_view url);
// The last path part of a page's file name; empty for "", "." and "..".
std::u16string SafeBaseName(std::u16string_view name);
// A name in `folder` for `file` that does not exist yet: "a.txt", then
// "a (1).txt", "a (2).txt"... Empty when none is free.
std::u16string UniqueFileName(const std::u16string& folder, const std::u16string& file);

// The page's HTTP requests come back to the bridge (http_event); a bridge
// that has gone takes its requests' answers with it.
class PageBridge final : public httpworker::http_event {
 public:
  PageBridge(PageWindow* window, PageServices* services) : window_(window), services_(services) {}
  ~PageBridge() = default;
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;

  // The texts of "IPC_ViewHost_AppCmdInvoke"; false when malformed or refused.
  bool AppCmdInvoke(const std::u16string texts[4]);
  void OnCtrlInvokeTransfer(const std::u16string& key, const Json::Value& args, const std::u16string& callback);

  void OnPageNotify(uint64_t what);
  void OnDownloadProgress(int task_id, int percent);
  void OnBrowserCallback(bool accepted, const std::u16string& text);
  void OnHttpResult(int task_id, int error, const std::string& body);
  void OnHttpTaskDone(int task_id, int result, std::unique_ptr<httpworker::http_task> task) override;
  void DeliverCustomEvent(const std::u16string& event, const std::u16string& message);

  // Answers `callback`(json); "(json)" when no callback was named. False
  // when nothing was sent; else `on_lost` (may be empty) as RunPageScript's.
  bool Answer(const std::u16string& callback, const Json::Value& answer, std::function<void()> on_lost = {});
  bool PageIsTrusted() const;

  const std::u16string& BrowserCallback() const { return browser_callback_; }

 private:
  bool RunTableKey(const std::u16string& lower, const Json::Value& args, const std::u16string& callback);
  bool RunWindowKey(const std::u16string& lower, const Json::Value& args, const std::u16string& callback);
  bool RunAccountKey(const std::u16string& lower, const Json::Value& args, const std::u16string& callback);
  bool RunTransferKey(const std::u16string& lower, const Json::Value& args, const std::u16string& callback);
  bool RunRegisterKey(const std::u16string& lower, const Json::Value& args, const std::u16string& callback);
  void DownloadFile(const Json::Value& args, const std::u16string& callback);
  void OpenDownloaded(const Json::Value& args, const std::u16string& callback, bool show_in_folder);
  WndRequest ReadRequest(const Json::Value& args) const;
  std::u16string AppNameOf(const Json::Value& args) const;

  PageWindow* window_;
  PageServices* services_;
  std::u16string login_callback_;
  std::u16string logout_callback_;
  std::u16string download_callback_;
  std::u16string user_switch_callback_;
  std::u16string cookies_callback_;
  std::u16string browser_callback_;
  std::map<std::u16string, std::u16string> custom_callbacks_;
  std::map<int, std::u16string> http_callbacks_;
  std::set<std::u16string> downloaded_;
  std::shared_ptr<httpworker::weak> alive_ = std::make_shared<httpworker::weak>();
};

}  // namespace nuv_page
