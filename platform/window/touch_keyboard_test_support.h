// A touch keyboard for tests: it is put in use while the object lives, starts
// hidden (or as told), and logs each call that could change it.
#pragma once

#include <string>
#include <vector>

#include "platform/window/touch_keyboard.h"

namespace vq::win {

class FakeTouchKeyboard final : public TouchKeyboard {
 public:
  explicit FakeTouchKeyboard(bool shown = false, bool available = true)
      : shown_(shown), available_(available), before_(install_touch_keyboard(this)) {}
  ~FakeTouchKeyboard() override { install_touch_keyboard(before_); }
  FakeTouchKeyboard(const FakeTouchKeyboard&) = delete;
  FakeTouchKeyboard& operator=(const FakeTouchKeyboard&) = delete;

  bool available() const override { return available_; }
  bool shown() const override {
    ++looks_;
    return shown_;
  }
  void hide() override {
    calls_.push_back("hide");
    shown_ = false;
  }
  void toggle() override {
    calls_.push_back("toggle");
    shown_ = !shown_;
  }

  bool is_shown() const { return shown_; }
  void set_shown(bool shown) { shown_ = shown; }
  // "hide" and "toggle" in the order they came.
  const std::vector<std::string>& calls() const { return calls_; }
  // How often the state was read.
  int looks() const { return looks_; }

 private:
  bool shown_;
  bool available_;
  TouchKeyboard* before_;
  std::vector<std::string> calls_;
  mutable int looks_ = 0;
};

}  // namespace vq::win
