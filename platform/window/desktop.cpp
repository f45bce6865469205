#include "platform/window/desktop.h"

#include "platform/window/media_timer.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_system.h"

namespace vq::win {
namespace {

using detail::lock;
using detail::sys;
using detail::WindowRecord;

void add_views_locked(const WindowRecord& w, const Rect& clip, std::vector<WindowView>* out) {
  if (!detail::is_shown_locked(w))
    return;
  const Rect rect = detail::screen_rect_locked(w);
  WindowView view{w.handle, rect, clip, std::nullopt, (w.ex_style & WS_EX_LAYERED) != 0};
  if (w.region) {
    const Point o = detail::screen_origin_locked(w);
    view.region = w.region->offset(o.x, o.y);
  }
  out->push_back(view);
  const Rect inner = intersect(clip, rect);
  for (auto it = w.children.rbegin(); it != w.children.rend(); ++it) {
    if (const WindowRecord* c = detail::find_locked(*it))
      add_views_locked(*c, inner, out);
  }
}

void reset_queue_locked(detail::ThreadQueue& q) {
  q.posted.clear();
  q.quit_pending = false;
  q.timers.clear();
  q.idle_hooks.clear();
  q.idle_armed = true;
  q.last_click = detail::ClickMemory{};
  q.size_move.reset();
}

}  // namespace

void install_backend(Backend* backend) {
  const uint32_t tid = detail::current_queue()->thread_id;
  auto held = lock();
  sys().backend = backend;
  sys().backend_thread = tid;
}

bool backend_installed() {
  auto held = lock();
  return sys().backend != nullptr;
}

void uninstall_backend() {
  std::vector<Hwnd> own;
  {
    auto held = lock();
    detail::for_each_window_locked([&](const WindowRecord& w) {
      if (w.queue == detail::current_queue() && !(w.style & WS_CHILD))
        own.push_back(w.handle);
    });
  }
  for (Hwnd h : own)
    destroy_window(h);  // owners take their pop-ups along; stale ones fail quietly
  auto held = lock();
  auto& s = sys();
  std::vector<Hwnd> others;
  detail::for_each_window_locked([&](const WindowRecord& w) { others.push_back(w.handle); });
  for (Hwnd h : others)
    detail::release_locked(h);
  for (const auto& q : detail::all_queues())
    reset_queue_locked(*q);
  s.classes.clear();
  s.top_level.clear();
  s.capture = s.focus = s.active = Hwnd{};
  s.cursor = Cursor{};
  s.cursor_pos = Point{};
  s.key_state.fill(0);
  s.async_key_state.fill(0);
  s.backend = nullptr;
  s.backend_thread = 0;
  held.unlock();
  reset_media_timers();
}

std::vector<WindowView> desktop_snapshot() {
  std::vector<WindowView> views;
  auto held = lock();
  const Rect everything{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
  const auto& list = sys().top_level;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (const WindowRecord* w = detail::find_locked(*it))
      add_views_locked(*w, everything, &views);
  }
  return views;
}

}  // namespace vq::win
