// Signing in through the user's own browser. A page asks (OpenBrowser): the
// browser opens on the sign-in site with two parameter blocks, the page's
// ("webParams", with its trace id) and the service's ("clientParams": a new
// client trace id, the page window's display id and the service's URL
// scheme), and the request waits in the pending table for a limited time.
// The site sends the browser to "nuvloginserver-<application>://...?data=";
// the desktop starts a second NuvLoginServer with that address, which hands
// the data to the first instance's callback window and ends
// (TryHandleBrowserCallbackProtocol). The callback window takes it only from
// a process of the same program and passes it to the page window it names;
// the page window asks HandleCallback whether it belongs to a live request
// of its own.
//
// UI thread only, except TryHandleBrowserCallbackProtocol (the second
// process's main thread).
#pragma once

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/browser_scheme.h"
#include "platform/window/win_types.h"

namespace nuv_page {

inline constexpr uintptr_t kBrowserCallbackKind = 0x1400;
inline constexpr size_t kMaxPendingSignIns = 32;

// The text after the first "data=" up to the next "&", percent-decoded as
// UTF-8; false when there is none.
bool ParseCallbackData(const std::u16string& url, std::u16string* data);
// "hWnd" of the callback data: a number, its decimal text, or
// {"high","low"} halves.
bool ParseCallbackHwnd(const std::u16string& data, uint64_t* window);

class NuvBrowserManager {
 public:
  struct Env {
    std::function<uint64_t()> now_ms;  // a monotonic tick count
    std::function<bool(const std::u16string& url)> open_url;
    std::function<std::u16string()> new_trace_id;
  };
  // The process's: the monotonic clock, the desktop's opener, new GUIDs.
  static Env ProcessEnv();
  explicit NuvBrowserManager(Env env = ProcessEnv()) : env_(std::move(env)) {}

  // True when the browser started for a sign-in that comes back to `window`
  // (a display id). `seconds` is the request's lifetime: 15 minutes when not
  // positive, else kept within 1 and 30 minutes. At most kMaxPendingSignIns
  // wait; the oldest goes first.
  bool OpenBrowser(const std::u16string& url, const std::u16string& web_trace_id, const Json::Value& web_params,
                   const std::u16string& app_name, int64_t window, int seconds);
  // `data`: WM_COPYDATA's bytes, UTF-16 text with its terminator. True with
  // the page's answer when it belongs to a live request of `window`.
  bool HandleCallback(uintptr_t kind, std::string_view data, int64_t window, std::u16string* answer);

  size_t PendingCount() const { return pending_.size(); }

 private:
  struct Pending {
    int64_t window = 0;
    std::u16string web_trace_id;
    uint64_t deadline = 0;
    uint64_t order = 0;
  };
  Env env_;
  std::map<std::u16string, Pending> pending_;
  uint64_t next_order_ = 0;
};

// The first instance's window that takes the hand-off for `app_name`: found
// by other processes by its class and the application's name, it accepts
// only the callback kind, only from a process that runs this program
// (`same_program`, given the sender's process id; 0 is this process), and
// passes the data to the page window whose display id it names
// (`page_window`; null: none).
class BrowserCallbackWindow {
 public:
  BrowserCallbackWindow(const std::u16string& app_name, std::function<bool(int32_t pid)> same_program,
                        std::function<vq::win::Hwnd(uint64_t id)> page_window);
  ~BrowserCallbackWindow();
  BrowserCallbackWindow(const BrowserCallbackWindow&) = delete;
  BrowserCallbackWindow& operator=(const BrowserCallbackWindow&) = delete;
  vq::win::Hwnd hwnd() const { return hwnd_; }

 private:
  static vq::win::LResult WindowProc(vq::win::Hwnd hwnd, uint32_t message, vq::win::WParam wparam,
                                     vq::win::LParam lparam);
  vq::win::LResult OnCopyData(vq::win::LParam lparam);

  std::function<bool(int32_t)> same_program_;
  std::function<vq::win::Hwnd(uint64_t)> page_window_;
  vq::win::Hwnd hwnd_;
};

inline constexpr char16_t kBrowserCallbackClass[] = u"_NuvLsBrowserCallback_Class_";

// True when process `pid` (0: this one) runs this program's file.
bool RunsThisProgram(int32_t pid);

// The second process's whole work: true when the arguments hold a callback
// address (the process then ends with 0), whether or not it could be handed
// over. `deliver` hands the data to the first instance's callback window of
// the application (ProcessHandOff: only one whose process runs this program,
// waiting 2 s at most).
struct CallbackHandOff {
  std::function<bool(const std::u16string& app_name, const std::u16string& data)> deliver;
};
CallbackHandOff ProcessHandOff();
bool TryHandleBrowserCallbackProtocol(const std::vector<std::u16string>& arguments, const CallbackHandOff& hand_off);

}  // namespace nuv_page
