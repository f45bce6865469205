#include "zuruva/core/timer_manager.h"

#include <algorithm>

#include "platform/window/clock.h"
#include "platform/window/media_timer.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"

namespace zuruva {
namespace {

constexpr uint32_t kMaxArmMs = 1000000;  // the multimedia timer's longest period

bool DueLater(const TimerEntry& a, const TimerEntry& b) { return a.due > b.due; }

}  // namespace

TimerManager& TimerManager::Get() {
  static TimerManager manager;
  return manager;
}

void TimerManager::Push(TimerEntry entry) {
  entries_.push_back(std::move(entry));
  std::push_heap(entries_.begin(), entries_.end(), &DueLater);
}

int TimerManager::AddTimer(WeakRef owner, std::function<void()> callback, int interval_ms, int repeat) {
  if (!window_ || !callback || interval_ms < 1)
    return -1;
  const int64_t interval = frequency_ * interval_ms / 1000;
  Push(TimerEntry{std::move(callback), interval, repeat, vq::win::query_performance_counter() + interval,
                  std::move(owner)});
  if (timer_id_ == 0 || !fast_armed_) {
    Arm(kFastMs);
    fast_armed_ = true;
  }
  return 0;
}

void TimerManager::Process() {
  const int64_t now = vq::win::query_performance_counter();
  while (!entries_.empty()) {
    const int64_t remaining = entries_.front().due - now;
    if (remaining > 0) {
      if (remaining >= frequency_) {
        const double delay = static_cast<double>(remaining) * 1000.0 / static_cast<double>(frequency_) + 2.0;
        Arm(static_cast<uint32_t>(std::min<double>(delay, kMaxArmMs)));
        fast_armed_ = false;
      } else if (!fast_armed_) {
        Arm(kFastMs);
        fast_armed_ = true;
      }
      break;
    }
    std::pop_heap(entries_.begin(), entries_.end(), &DueLater);
    TimerEntry entry = std::move(entries_.back());
    entries_.pop_back();
    if (entry.owner.use_count() == 0)
      continue;  // the owner is gone: drop without running
    entry.callback();
    if (entry.repeat == -1 || entry.repeat >= 2) {
      if (entry.repeat >= 2)
        --entry.repeat;
      entry.due = now + entry.interval;
      Push(std::move(entry));
    }
  }
  if (entries_.empty()) {
    vq::win::time_kill_event(timer_id_);
    timer_id_ = 0;
  }
}

void TimerManager::Arm(uint32_t delay_ms) {
  vq::win::time_kill_event(timer_id_);
  armed_delay_ms_ = std::clamp<uint32_t>(delay_ms, 1, kMaxArmMs);
  timer_id_ = vq::win::time_set_event(armed_delay_ms_, 1, &TimerCallback, static_cast<uintptr_t>(window_.value),
                                      vq::win::TIME_PERIODIC);
}

bool TimerManager::Start() {
  if (window_)
    return true;  // a second Init keeps the running service
  // The class stays registered across Shutdown; a second Init finds it.
  vq::win::register_class(vq::win::WndClass{0, &TimerWndProc, vq::win::Cursor{}, kTimerClassName});
  frequency_ = vq::win::query_performance_frequency();
  window_ = vq::win::create_window_ex(0, kTimerClassName, u"", 0, 0, 0, 0, 0, vq::win::HWND_MESSAGE, 0, nullptr);
  if (!window_)
    return false;
  vq::win::set_window_long_ptr(window_, vq::win::GWL_USERDATA, reinterpret_cast<intptr_t>(this));
  return true;
}

void TimerManager::Stop() {
  entries_.clear();
  entries_.shrink_to_fit();
  vq::win::time_kill_event(timer_id_);
  timer_id_ = 0;
  fast_armed_ = false;
  if (window_)
    vq::win::destroy_window(window_);
  window_ = Hwnd{};
}

void TimerCallback(uint32_t, uintptr_t user) { vq::win::post_message(vq::win::hwnd_from(user), UIM_TIMER, 0, 0); }

vq::win::LResult TimerWndProc(Hwnd hwnd, uint32_t message, vq::win::WParam wparam, vq::win::LParam lparam) {
  if (message == UIM_TIMER) {
    auto* manager = reinterpret_cast<TimerManager*>(vq::win::get_window_long_ptr(hwnd, vq::win::GWL_USERDATA));
    if (manager != nullptr)
      manager->Process();
    return 1;
  }
  return vq::win::def_window_proc(hwnd, message, wparam, lparam);
}

}  // namespace zuruva
