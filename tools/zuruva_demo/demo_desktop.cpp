#include "demo_desktop.h"

#include <chrono>
#include <thread>

#include "platform/window/keyboard_layout.h"
#include "platform/window/virtual_keys.h"

namespace zuruva::demo {

using namespace vq::win;

std::unique_ptr<DemoDesktop> DemoDesktop::Open(const std::string& backend, std::string* error, Point screen,
                                               std::optional<int32_t> dpi) {
  std::unique_ptr<DemoDesktop> desk(new DemoDesktop);
  if (backend == "headless") {
    HeadlessConfig config;
    const Rect bounds{0, 0, screen.x, screen.y};
    config.monitors = {MonitorConfig{bounds, bounds}};
    config.dpi = dpi.value_or(96);
    desk->headless_ = std::make_unique<HeadlessDesktop>(config);
    return desk;
  }
  if (backend != "x11") {
    *error = "unknown backend \"" + backend + "\" (headless or x11)";
    return nullptr;
  }
  x11::X11Config config;
  config.dpi = dpi;
  desk->x11_ = x11::X11Desktop::open(config, error);
  if (!desk->x11_)
    return nullptr;
  desk->xtest_ = x11::XTestInput::open(desk->x11_->display_name(), error);
  if (!desk->xtest_)
    return nullptr;
  return desk;
}

void DemoDesktop::Pump() {
  if (headless_)
    headless_->pump_until_idle();
  else
    x11_->pump_until_idle();
}

void DemoDesktop::Click(Point screen, MouseButton button) {
  if (headless_) {
    headless_->mouse_move(screen);
    headless_->pump_until_idle();
    headless_->mouse_down(button, screen);
    headless_->mouse_up(button, screen);
  } else {
    xtest_->move(screen);
    Pump();
    xtest_->button(button, true);
    xtest_->button(button, false);
  }
  Pump();
}

void DemoDesktop::Move(Point screen) {
  if (headless_)
    headless_->mouse_move(screen);
  else
    xtest_->move(screen);
  Pump();
}

void DemoDesktop::Wheel(Point screen, int notches) {
  if (headless_) {
    headless_->mouse_move(screen);
    Pump();
    for (int i = 0; i < (notches > 0 ? notches : -notches); ++i)
      headless_->wheel(screen, notches > 0 ? 120 : -120);
  } else {
    xtest_->move(screen);
    Pump();
    xtest_->wheel(notches);
  }
  Pump();
}

void DemoDesktop::Drag(Point from, Point to) {
  auto move = [this](Point p) {
    headless_ ? headless_->mouse_move(p) : xtest_->move(p);
    Pump();
  };
  auto button = [this](Point p, bool down) {
    if (headless_)
      down ? headless_->mouse_down(MouseButton::left, p) : headless_->mouse_up(MouseButton::left, p);
    else
      xtest_->button(MouseButton::left, down);
    Pump();
  };
  move(from);
  button(from, true);
  move(to);
  // Scroll bars apply a drag at their next timer tick.
  Wait(200);
  button(to, false);
}

void DemoDesktop::Key(uint32_t vk, bool shift) {
  auto press = [this](uint32_t key, bool down) {
    if (headless_)
      down ? headless_->key_down(key) : headless_->key_up(key);
    else
      xtest_->key(key, down);
  };
  if (shift)
    press(VK_SHIFT, true);
  press(vk, true);
  press(vk, false);
  if (shift)
    press(VK_SHIFT, false);
  Pump();
}

void DemoDesktop::Type(const std::u16string& text) {
  if (!headless_) {
    xtest_->type(text);
    Pump();
    return;
  }
  // Keys as a user presses them (a blank presses Space), as XTest does on
  // the X display; a character no key types arrives as text.
  for (const char16_t c : text) {
    bool pressed = false;
    for (uint32_t vk = 1; vk < 256 && !pressed; ++vk) {
      for (const bool shift : {false, true}) {
        if (key_to_char(vk, KeyModifiers{shift, false, false}) == c) {
          Key(vk, shift);
          pressed = true;
          break;
        }
      }
    }
    if (!pressed)
      headless_->type_text(std::u16string(1, c));
  }
  Pump();
}

void DemoDesktop::Wait(int ms) {
  if (headless_) {
    for (int i = 0; i < ms; ++i) {
      headless_->advance(std::chrono::milliseconds(1));
      headless_->pump_until_idle();
    }
    return;
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  Pump();
}

bool DemoDesktop::SaveScreen(const std::string& path) {
  return headless_ ? headless_->save_screen_png(path) : write_png(x11_->capture_screen(), true, path);
}

}  // namespace zuruva::demo
