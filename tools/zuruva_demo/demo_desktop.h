// The desktop the demo's window lives on, and a user's hands on it: the
// headless desktop (input injected, a manual clock that the script moves)
// or an X display (input through XTest, real time).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/window/headless_desktop.h"
#include "platform/window/x11/x11_desktop.h"
#include "platform/window/x11/xtest_input.h"

namespace zuruva::demo {

class DemoDesktop {
 public:
  // Null with a reason when the desktop cannot be opened. `screen` sizes
  // the headless desktop's one monitor (an X display has its own); `dpi`
  // is the headless desktop's DPI (96 without one) or the X display's.
  static std::unique_ptr<DemoDesktop> Open(const std::string& backend, std::string* error,
                                           vq::win::Point screen = vq::win::Point{480, 320},
                                           std::optional<int32_t> dpi = std::nullopt);

  // Handles everything that is due (the clock stands still).
  void Pump();
  void Click(vq::win::Point screen, vq::win::MouseButton button = vq::win::MouseButton::left);
  void Move(vq::win::Point screen);
  // Notches of 120 each; positive turns away from the user (up).
  void Wheel(vq::win::Point screen, int notches);
  // Presses at `from`, moves to `to`, holds 200 ms and releases.
  void Drag(vq::win::Point from, vq::win::Point to);
  void Key(uint32_t vk, bool shift);
  void Type(const std::u16string& text);
  // Lets `ms` milliseconds pass: the manual clock a millisecond at a time,
  // or the real clock while pumping.
  void Wait(int ms);
  bool SaveScreen(const std::string& path);

 private:
  DemoDesktop() = default;

  std::unique_ptr<vq::win::HeadlessDesktop> headless_;
  std::unique_ptr<vq::win::x11::X11Desktop> x11_;
  std::unique_ptr<vq::win::x11::XTestInput> xtest_;
};

}  // namespace zuruva::demo
