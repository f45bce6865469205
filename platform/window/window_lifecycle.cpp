// Creating and destroying windows.
#include <algorithm>

#include "platform/window/backend.h"
#include "platform/window/errors.h"
#include "platform/window/message_ids.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_system.h"

namespace vq::win {
namespace {

using detail::lock;
using detail::sys;
using detail::WindowRecord;

Backend* backend_locked() { return sys().backend; }

Backend* current_backend() {
  auto held = lock();
  return backend_locked();
}

Rect default_work_area() {
  if (Backend* b = current_backend()) {
    const ScreenConfig screen = b->screen();
    if (!screen.monitors.empty())
      return screen.monitors.front().work;
  }
  return Rect{0, 0, 1024, 768};
}

// Fills the placement and family of a new window; false with the last error
// set when the parent is unusable.
bool link_family_locked(WindowRecord& w, Hwnd parent) {
  if (parent == HWND_MESSAGE) {
    w.message_only = true;
    return true;
  }
  if (w.style & WS_CHILD) {
    if (!parent || !detail::find_locked(parent)) {
      set_last_error(parent ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
      return false;
    }
    w.parent = parent;
    return true;
  }
  if (parent) {
    w.owner = detail::top_level_of_locked(parent);
    if (!w.owner) {
      set_last_error(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
  }
  return true;
}

void insert_new_locked(WindowRecord& w) {
  if (w.message_only)
    return;
  if (w.style & WS_CHILD) {
    detail::siblings_locked(w).insert(detail::siblings_locked(w).begin(), w.handle);
    return;
  }
  sys().top_level.push_back(w.handle);
  detail::place_in_z_order_locked(w, (w.ex_style & WS_EX_TOPMOST) ? HWND_TOPMOST : HWND_TOP);
}

// Every window of the subtree, parent before children.
void collect_subtree_locked(Hwnd h, std::vector<Hwnd>* out) {
  const WindowRecord* w = detail::find_locked(h);
  if (!w)
    return;
  out->push_back(h);
  for (Hwnd c : w->children)
    collect_subtree_locked(c, out);
}

// The second half of destruction: WM_DESTROY down the tree, WM_NCDESTROY up
// it, each window's handle freed right after its WM_NCDESTROY.
void finish_destroy(Hwnd h, bool send_destroy) {
  std::vector<Hwnd> subtree;
  {
    auto held = lock();
    collect_subtree_locked(h, &subtree);
    for (Hwnd c : subtree)
      detail::find_locked(c)->destroying = true;
  }
  if (send_destroy) {
    for (Hwnd c : subtree)
      detail::call_window_proc(c, WM_DESTROY, 0, 0);
  }
  Backend* backend = nullptr;
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
    detail::call_window_proc(*it, WM_NCDESTROY, 0, 0);
    auto held = lock();
    detail::release_locked(*it);
    backend = backend_locked();
  }
  if (backend) {
    for (Hwnd c : subtree)
      backend->on_window_destroyed(c);
  }
}

}  // namespace

Hwnd create_window_ex(uint32_t ex_style, const char16_t* class_name, const char16_t* title, uint32_t style, int32_t x,
                      int32_t y, int32_t width, int32_t height, Hwnd parent, uintptr_t menu, void* param) {
  const auto& queue = detail::current_queue();
  const Rect work = (x == CW_USEDEFAULT) ? default_work_area() : Rect{};
  if (x == CW_USEDEFAULT) {
    x = work.left;
    y = work.top;
  }
  if (width == CW_USEDEFAULT)
    width = height = 0;
  Hwnd h;
  Backend* backend = nullptr;
  {
    auto held = lock();
    auto w = std::make_unique<WindowRecord>();
    w->cls = detail::find_class_locked(class_name);
    if (!w->cls) {
      set_last_error(ERROR_CANNOT_FIND_WND_CLASS);
      return Hwnd{};
    }
    w->queue = queue;
    w->proc = w->cls->proc;
    w->style = style & ~WS_VISIBLE;  // shown only once creation succeeded
    w->ex_style = ex_style;
    w->title = title ? title : u"";
    w->id = (style & WS_CHILD) ? static_cast<intptr_t>(menu) : 0;
    w->rect = Rect{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    w->normal_rect = w->rect;
    if (!link_family_locked(*w, parent))
      return Hwnd{};
    WindowRecord* raw = w.get();
    h = detail::allocate_locked(std::move(w));
    insert_new_locked(*raw);
    backend = backend_locked();
  }
  if (backend)
    backend->on_window_created(h);

  CreateStruct cs{param,      menu,    parent == HWND_MESSAGE ? Hwnd{} : parent, height, width, y, x, style, title,
                  class_name, ex_style};
  if (detail::call_window_proc(h, WM_NCCREATE, 0, reinterpret_cast<LParam>(&cs)) == 0) {
    finish_destroy(h, false);
    return Hwnd{};
  }
  if (detail::call_window_proc(h, WM_CREATE, 0, reinterpret_cast<LParam>(&cs)) == -1) {
    destroy_window(h);
    return Hwnd{};
  }
  detail::call_window_proc(h, WM_SIZE, SIZE_RESTORED, make_lparam(width, height));
  detail::call_window_proc(h, WM_MOVE, 0, make_lparam(x, y));
  if (style & WS_VISIBLE)
    show_window(h, SW_SHOW);
  return is_window(h) ? h : Hwnd{};
}

bool destroy_window(Hwnd hwnd) {
  std::vector<Hwnd> owned;
  {
    auto held = lock();
    WindowRecord* w = detail::find_locked(hwnd);
    if (!w) {
      set_last_error(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    if (w->queue != detail::current_queue()) {
      set_last_error(ERROR_ACCESS_DENIED);
      return false;
    }
    if (w->destroying)
      return true;
    w->destroying = true;
    // Owned pop-ups go first, newest (front-most) first.
    for (Hwnd t : sys().top_level) {
      const WindowRecord* o = detail::find_locked(t);
      if (o && o->owner == hwnd)
        owned.push_back(t);
    }
  }
  if (is_window_visible(hwnd)) {
    {
      auto held = lock();
      detail::find_locked(hwnd)->style &= ~WS_VISIBLE;
    }
    detail::notify_backend_changed(hwnd);
    detail::deactivate_if_active(hwnd);
  }
  for (Hwnd o : owned) {
    detail::run_on_window_thread(o, [o] { destroy_window(o); });
  }
  detail::release_input_in(hwnd);
  finish_destroy(hwnd, true);
  return true;
}

bool is_window(Hwnd hwnd) {
  auto held = lock();
  return detail::find_locked(hwnd) != nullptr;
}

Hwnd set_parent(Hwnd child, Hwnd new_parent) {
  std::vector<Hwnd> subtree;
  Hwnd old_parent;
  Backend* backend = nullptr;
  {
    auto held = lock();
    WindowRecord* w = detail::find_locked(child);
    WindowRecord* p = detail::find_locked(new_parent);
    if (!w || !p || !(w->style & WS_CHILD) || w->destroying || p->destroying ||
        detail::in_subtree_locked(child, new_parent)) {
      set_last_error(w && p ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
      return Hwnd{};
    }
    old_parent = w->parent;
    if (old_parent == new_parent)
      return old_parent;
    auto& old_siblings = detail::siblings_locked(*w);
    old_siblings.erase(std::remove(old_siblings.begin(), old_siblings.end(), child), old_siblings.end());
    w->parent = new_parent;
    p->children.insert(p->children.begin(), child);
    collect_subtree_locked(child, &subtree);
    for (Hwnd c : subtree)
      detail::invalidate_locked(*detail::find_locked(c), nullptr, true);
    backend = backend_locked();
  }
  // The backend shows the subtree afresh in its new place.
  if (backend) {
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it)
      backend->on_window_destroyed(*it);
    for (Hwnd c : subtree)
      backend->on_window_created(c);
  }
  for (Hwnd c : subtree)
    detail::notify_backend_changed(c);
  return old_parent;
}

}  // namespace vq::win
