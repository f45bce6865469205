#include "platform/window/touch_keyboard.h"

namespace vq::win {
namespace {

class NoTouchKeyboard final : public TouchKeyboard {
 public:
  bool available() const override { return false; }
  bool shown() const override { return false; }
  void hide() override {}
  void toggle() override {}
};

TouchKeyboard* g_installed = nullptr;

}  // namespace

TouchKeyboard& touch_keyboard() {
  static NoTouchKeyboard system;
  return g_installed != nullptr ? *g_installed : system;
}

TouchKeyboard* install_touch_keyboard(TouchKeyboard* keyboard) {
  TouchKeyboard* const before = g_installed;
  g_installed = keyboard;
  return before;
}

}  // namespace vq::win
