// The blinking caret of a text control: on as soon as it is shown, then
// flipped every 500 ms until hidden. `changed` runs at each change (the
// control repaints).
#pragma once

#include <functional>
#include <utility>

#include "zuruva/core/timer_manager.h"
#include "zuruva/core/weak.h"

namespace zuruva {

class CaretBlink final : public WeakBase {
 public:
  static constexpr int kPeriodMs = 500;

  explicit CaretBlink(std::function<void()> changed) : changed_(std::move(changed)) {}

  bool on() const { return on_; }
  // Shows the caret, starting its blink afresh, or hides it.
  void Show(bool show) {
    timer_.Reset();
    on_ = show;
    if (show)
      TimerManager::Get().AddTimer(timer_.GetWeakRef(), MakeWeakCallback<void()>(&CaretBlink::Flip, this), kPeriodMs,
                                   -1);
    changed_();
  }

 private:
  void Flip() {
    on_ = !on_;
    changed_();
  }

  std::function<void()> changed_;
  bool on_ = false;
  WeakBase timer_;
};

}  // namespace zuruva
