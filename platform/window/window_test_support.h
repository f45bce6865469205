// Test support: a window class whose procedure records every message and can
// be given answers per message, and a fixture with a headless desktop.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/window/headless_desktop.h"
#include "platform/window/input.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"

namespace vq::win::testing {

inline constexpr const char16_t* kTestClass = u"TestWindow";
inline constexpr const char16_t* kDoubleClickClass = u"TestDoubleClickWindow";

struct Recorded {
  Hwnd hwnd;
  uint32_t message;
  WParam wparam;
  LParam lparam;
};

// An answer for one message; empty falls through to def_window_proc.
using Handler = std::function<std::optional<LResult>(Hwnd, WParam, LParam)>;

class WindowScript {
 public:
  WindowScript() {
    current() = this;
    register_class(WndClass{0, &WindowScript::proc, load_cursor(IDC_ARROW), kTestClass});
    register_class(WndClass{CS_DBLCLKS, &WindowScript::proc, load_cursor(IDC_ARROW), kDoubleClickClass});
  }
  ~WindowScript() { current() = nullptr; }

  void on(uint32_t message, Handler handler) {
    std::lock_guard lock(mu_);
    handlers_[message] = std::move(handler);
  }
  void clear() {
    std::lock_guard lock(mu_);
    log_.clear();
  }
  std::vector<Recorded> log() const {
    std::lock_guard lock(mu_);
    return log_;
  }
  // The log restricted to these messages (of any window when hwnd is null).
  std::vector<Recorded> only(std::initializer_list<uint32_t> messages, Hwnd hwnd = Hwnd{}) const {
    std::vector<Recorded> out;
    for (const Recorded& r : log()) {
      if ((!hwnd || r.hwnd == hwnd) && std::find(messages.begin(), messages.end(), r.message) != messages.end()) {
        out.push_back(r);
      }
    }
    return out;
  }
  std::vector<uint32_t> ids(std::initializer_list<uint32_t> messages, Hwnd hwnd = Hwnd{}) const {
    std::vector<uint32_t> out;
    for (const Recorded& r : only(messages, hwnd))
      out.push_back(r.message);
    return out;
  }

 private:
  static WindowScript*& current() {
    static WindowScript* script = nullptr;
    return script;
  }
  static LResult proc(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam) {
    WindowScript* self = current();
    if (self == nullptr)
      return def_window_proc(hwnd, message, wparam, lparam);
    Handler handler;
    {
      std::lock_guard lock(self->mu_);
      self->log_.push_back(Recorded{hwnd, message, wparam, lparam});
      auto it = self->handlers_.find(message);
      if (it != self->handlers_.end())
        handler = it->second;
    }
    if (handler) {
      if (std::optional<LResult> r = handler(hwnd, wparam, lparam))
        return *r;
    }
    return def_window_proc(hwnd, message, wparam, lparam);
  }

  mutable std::mutex mu_;
  std::vector<Recorded> log_;
  std::map<uint32_t, Handler> handlers_;
};

class DesktopTest : public ::testing::Test {
 protected:
  Hwnd popup(Rect r, uint32_t ex_style = 0, Hwnd owner = Hwnd{}, const char16_t* title = u"",
             const char16_t* cls = kTestClass) {
    return create_window_ex(ex_style, cls, title, WS_POPUP | WS_VISIBLE, r.left, r.top, r.width(), r.height(), owner, 0,
                            nullptr);
  }
  Hwnd child(Hwnd parent, Rect r) {
    return create_window_ex(0, kTestClass, u"", WS_CHILD | WS_VISIBLE, r.left, r.top, r.width(), r.height(), parent, 0,
                            nullptr);
  }

  HeadlessDesktop desk_;
  WindowScript script_;
};

}  // namespace vq::win::testing
