// One page view that PageHost64 renders for a window of the account service,
// and the interface through which its window hears of it.
//
// A view is created unregistered (id 0) by WebViewManger::CreateView, gets an
// id, and becomes ready when the host reports its window. A lost connection
// detaches it (host window null, size pending) and the manager re-creates it
// under the same id; the next ready re-applies its size. Closing unregisters
// it (id 0) for good: operations that need an id then send nothing.
//
// Scripts reach a page of the view across a lost host (view_scripts.cpp):
// those the old host had not handled when its connection ended (a host being
// killed still takes writes, unread, while the system tears it down) and
// those sent while the new host makes the page anew wait in the view until
// the page has loaded there, then go in order; the host would run them in
// the empty document of a page still being made, where they are lost. At most
// kMaxHeldScripts of at most kMaxHeldScriptBytes wait; past that, when the
// view closes, when its host is lost for good or when the page fails to load
// there they are dropped, logged, and their senders hear of it (ExecScriptEx's
// `on_lost`); after such a failure what is sent is dropped so until a page of
// the view has loaded. A script the old host ran without confirming it runs
// again (at least once, view_scripts.cpp).
//
// Threads: a view lives on the thread that created it (which has a task
// runner); every operation that changes it re-posts itself there with a strong
// reference when called elsewhere. Delegate calls run on the view thread,
// except OnViewRestored after a renderer crash, which runs on the manager
// thread. The only state shared between threads is the id while a view is
// created from another thread: changed by compare-exchange, waited on with
// wait_on_address.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "loginservice/webview/web_view_manger.h"
#include "pageipc/ipc_message_dispatcher.h"
#include "yybase/memory/observer_ptr.h"
#include "yybase/memory/ref_ptr.h"

namespace Webarbor {

// View flags.
inline constexpr uint32_t kViewTransparent = 1u << 0;
inline constexpr uint32_t kViewActivateNewWindows = 1u << 1;
inline constexpr uint32_t kViewContextMenu = 1u << 2;
inline constexpr uint32_t kViewTaskbarIcon = 1u << 3;
inline constexpr uint32_t kViewOpenUrlForTab = 1u << 4;
// The id of a view whose registration failed.
inline constexpr uint32_t kFailedViewId = 0xFFFF;
// Scripts a view keeps for a page being made anew (and the manager for a
// host that has not confirmed them yet): a burst of answers to the requests
// that came during a reconnect, and room for one script as large as a
// message may be.
inline constexpr size_t kMaxHeldScripts = 64;
inline constexpr size_t kMaxHeldScriptBytes = Ipc::kIpcMaxMessageSize;
// SetWindowPos flags.
inline constexpr uint32_t kSwpNoSize = 0x1;
inline constexpr uint32_t kSwpNoMove = 0x2;
inline constexpr uint32_t kSwpNoSendChanging = 0x400;
inline constexpr uint32_t kSwpResize = 0x16;  // no move, no z-order, no activation

class WebViewDelegate : public YY::Base::Memory::ObserverPtrFactory<WebViewDelegate> {
 public:
  virtual void OnViewCreated(WebView*) {}
  virtual void OnViewReady(WebView*) {}
  // The host window is gone: the view closes or the host is reconnecting.
  virtual void OnViewDetached(WebView*) {}
  // The delegate drops its reference now.
  virtual void OnViewClosed(WebView*) {}
  virtual void OnViewScaleChanged(WebView*) {}
  // Reloaded after a renderer crash, or re-created after a reconnect.
  virtual void OnViewRestored(WebView*) {}
  // An "IPC_ViewHost_" event the view does not consume; true when handled.
  virtual bool OnIpcMessage(WebView*, const Ipc::IpcReceivedMessage&, HRESULT&) { return false; }

 protected:
  ~WebViewDelegate() = default;
};

class WebView : public YY::Base::Memory::RefValue {
 public:
  WebView(WebViewDelegate* delegate, YY::Base::Memory::WeakPtr<YY::Base::Threading::TaskRunner> thread_runner,
          YY::Base::Memory::WeakPtr<WebViewManger> manager, vq::win::Hwnd parent, std::u16string url, uint32_t flags);

  void Navigate(const std::u16string& url);
  // `on_lost` (may be empty) runs once, on this thread, if the script never
  // reaches a host that confirms it has handled it (ScriptLoss).
  void ExecScriptEx(const std::u16string& script, bool flag, std::function<void()> on_lost = {});
  void Refresh();
  void ShowBrowser(bool show);
  void ShowDevTools();
  // Device pixels.
  void UpdatePosition(int32_t x, int32_t y, int32_t width, int32_t height);
  HRESULT SetWindowPos(uint64_t insert_after, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags);
  void SetTextScale(double factor);
  void Close();

  uint32_t GetViewId() const { return view_id_.load(); }
  uint64_t GetHostWindow() const { return host_window_; }
  const std::u16string& GetUrl() const { return url_; }
  uint32_t GetFlags() const { return flags_; }
  float GetScale() const { return scale_; }
  uint32_t GetDpi() const { return dpi_; }
  double GetTextScaleFactor() const { return text_scale_factor_; }
  bool HasSize() const { return has_size_; }
  int32_t GetWidth() const { return width_; }  // device-independent units
  int32_t GetHeight() const { return height_; }

  // Scale conversions, rounded half away from zero; 0 stays 0.
  int32_t DeviceToLogical(int32_t value) const;
  int32_t LogicalToDevice(int32_t value) const;

 private:
  friend class WebViewManger;

  bool OnViewThread() const;
  // Posts `task` to the view thread with a strong reference; false when the
  // caller is already there (the caller runs it itself).
  bool RepostToViewThread(std::function<void(WebView*)> task);
  void Send(Ipc::IpcMessage message);
  // True when the scale changed.
  bool RecomputeScale();
  void ReapplySize();
  void Detach();
  void CloseOnViewThread();
  void DispatchEvent(const Ipc::IpcReceivedMessage& message, HRESULT& result, bool* handled);
  void OnReady(uint64_t host_window);
  // Scripts for a page being made anew (view_scripts.cpp): kept (past the
  // bound or after the page failed dropped, logged), sent once it has
  // loaded, or dropped, logged.
  void HoldScript(PageScript script);
  void SendHeldScripts();
  // The page being made anew failed to load: what waited for it is dropped.
  void OnPageFailed();
  void DropHeldScripts(const char16_t* why);

  WebViewDelegate* delegate_;
  YY::Base::Memory::ObserverPtr<WebViewDelegate> delegate_token_;
  YY::Base::Memory::WeakPtr<WebViewManger> manager_;
  YY::Base::Memory::WeakPtr<YY::Base::Threading::TaskRunner> thread_runner_;
  vq::win::Hwnd parent_;
  std::u16string url_;
  uint32_t flags_;
  std::atomic<uint32_t> view_id_{0};
  uint64_t host_window_ = 0;
  double text_scale_factor_ = 1.0;
  uint32_t dpi_ = 96;
  float scale_ = 1.0f;
  bool forced_scale_ = false;
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool has_size_ = false;
  bool size_pending_ = false;
  bool page_pending_ = false;  // re-created in a new host; its page has not loaded there yet
  bool page_failed_ = false;   // ... and failed to load there
  std::deque<PageScript> held_scripts_;
  size_t held_bytes_ = 0;
};

namespace Ipc {
// Argument readers for the page windows' events, starting at the item after
// the view id; false at the first item of the wrong length. Texts are views
// into the received message.
struct NewWindow3Args {
  uint32_t flags = 0;
  uint32_t kind = 0;
  IpcWideText url;
  IpcWideText referrer;
};
bool ReadNewWindow3Args(IpcItemCursor cursor, NewWindow3Args* out);
struct AppCmdInvokeArgs {
  IpcWideText texts[4];
};
bool ReadAppCmdInvokeArgs(IpcItemCursor cursor, AppCmdInvokeArgs* out);
struct MainFrameLoadCompletedArgs {
  IpcWideText url;
  IpcWideText title;
  uint32_t status = 0;
  uint32_t code = 0;
};
bool ReadMainFrameLoadCompletedArgs(IpcItemCursor cursor, MainFrameLoadCompletedArgs* out);
// Starts at the empty item that follows the view id.
struct NavigateErrorArgs {
  IpcWideText url;
  IpcWideText frame;
  uint32_t status = 0;
};
bool ReadNavigateErrorArgs(IpcItemCursor cursor, NavigateErrorArgs* out);
}  // namespace Ipc

}  // namespace Webarbor
