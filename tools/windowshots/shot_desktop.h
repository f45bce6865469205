// The screen the window shots are taken on: a private X server (with a
// compositor when xcompmgr is installed, so shadows blend), the X11 backend
// on it, XTest for a user's clicks and typing, and PNG files of the screen
// around a window.
#pragma once

#include <sys/types.h>

#include <memory>

struct _XDisplay;  // NOLINT(bugprone-reserved-identifier): Xlib names its display so
#include <string>

#include "platform/window/win_types.h"
#include "platform/window/x11/x11_desktop.h"
#include "platform/window/x11/xtest_input.h"
#include "platform/window/x11/xvfb_server.h"

namespace windowshots {

class ShotDesktop {
 public:
  // Null with a reason when the X server or the backend does not come up.
  static std::unique_ptr<ShotDesktop> Start(std::string* why);
  ~ShotDesktop();
  ShotDesktop(const ShotDesktop&) = delete;
  ShotDesktop& operator=(const ShotDesktop&) = delete;

  // The X server's display name, for programs started to draw on it.
  const std::string& display() const { return server_->display(); }
  // Handles everything due, then lets the compositor catch up.
  void Settle();
  void Click(vq::win::Hwnd hwnd, const char16_t* control);
  void Type(const std::u16string& text);
  // The screen around the window (its shadow included) as a PNG file.
  bool Shoot(vq::win::Hwnd hwnd, const std::string& path);

 private:
  ShotDesktop() = default;

  std::unique_ptr<vq::win::x11::XvfbServer> server_;
  _XDisplay* peer_ = nullptr;  // holds the root's background pixmap
  pid_t compositor_ = -1;
  std::unique_ptr<vq::win::x11::X11Desktop> desktop_;
  std::unique_ptr<vq::win::x11::XTestInput> input_;
};

}  // namespace windowshots
