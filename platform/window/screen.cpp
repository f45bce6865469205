#include "platform/window/screen.h"

#include <algorithm>
#include <cstdlib>

#include "platform/window/backend.h"
#include "platform/window/window.h"
#include "platform/window/window_system.h"

namespace vq::win {
namespace {

constexpr uint32_t kDoubleClickMs = 500;
constexpr int32_t kDoubleClickSize = 4;

ScreenConfig screen_config() {
  Backend* backend = nullptr;
  {
    auto held = detail::lock();
    backend = detail::sys().backend;
  }
  ScreenConfig config;
  if (backend)
    config = backend->screen();
  if (config.monitors.empty()) {
    config.monitors.push_back(MonitorConfig{Rect{0, 0, 1024, 768}, Rect{0, 0, 1024, 768}});
  }
  if (config.dpi <= 0)
    config.dpi = 96;
  return config;
}

int64_t distance_squared(const Rect& r, Point p) {
  const int64_t dx = p.x < r.left ? r.left - p.x : p.x >= r.right ? p.x - r.right + 1 : 0;
  const int64_t dy = p.y < r.top ? r.top - p.y : p.y >= r.bottom ? p.y - r.bottom + 1 : 0;
  return dx * dx + dy * dy;
}

int64_t overlap_area(const Rect& a, const Rect& b) {
  const Rect i = intersect(a, b);
  return static_cast<int64_t>(i.width()) * i.height();
}

Monitor fallback(uint32_t flags, uint32_t nearest_index) {
  if (flags == MONITOR_DEFAULTTOPRIMARY)
    return Monitor{1};
  if (flags == MONITOR_DEFAULTTONEAREST)
    return Monitor{nearest_index + 1};
  return Monitor{};
}

Rect virtual_screen(const ScreenConfig& config) {
  Rect r;
  for (const MonitorConfig& m : config.monitors)
    r = bounds_union(r, m.bounds);
  return r;
}

}  // namespace

Monitor monitor_from_point(Point screen, uint32_t flags) {
  const ScreenConfig config = screen_config();
  uint32_t nearest = 0;
  for (uint32_t i = 0; i < config.monitors.size(); ++i) {
    if (config.monitors[i].bounds.contains(screen))
      return Monitor{i + 1};
    if (distance_squared(config.monitors[i].bounds, screen) <
        distance_squared(config.monitors[nearest].bounds, screen)) {
      nearest = i;
    }
  }
  return fallback(flags, nearest);
}

Monitor monitor_from_rect(const Rect& screen, uint32_t flags) {
  const ScreenConfig config = screen_config();
  uint32_t best = 0;
  int64_t best_area = 0;
  for (uint32_t i = 0; i < config.monitors.size(); ++i) {
    const int64_t area = overlap_area(config.monitors[i].bounds, screen);
    if (area > best_area) {
      best = i;
      best_area = area;
    }
  }
  if (best_area > 0)
    return Monitor{best + 1};
  return monitor_from_point(Point{screen.left + screen.width() / 2, screen.top + screen.height() / 2}, flags);
}

Monitor monitor_from_window(Hwnd hwnd, uint32_t flags) {
  Rect r;
  if (!get_window_rect(hwnd, &r))
    return fallback(flags, 0);
  // An empty rectangle (a pop-up not yet sized) is looked up by its corner.
  if (r.empty())
    return monitor_from_point(Point{r.left, r.top}, flags);
  return monitor_from_rect(r, flags);
}

bool get_monitor_info(Monitor monitor, MonitorInfo* info) {
  const ScreenConfig config = screen_config();
  if (!monitor || info == nullptr || monitor.index_plus_one > config.monitors.size())
    return false;
  const MonitorConfig& m = config.monitors[monitor.index_plus_one - 1];
  *info = MonitorInfo{m.bounds, m.work, monitor.index_plus_one == 1 ? MONITORINFOF_PRIMARY : 0};
  return true;
}

int32_t get_system_metrics(int32_t index) {
  const ScreenConfig config = screen_config();
  const Rect primary = config.monitors.front().bounds;
  const Rect virt = virtual_screen(config);
  switch (index) {
    case SM_CXSCREEN: return primary.width();
    case SM_CYSCREEN: return primary.height();
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return kDoubleClickSize;
    case SM_XVIRTUALSCREEN: return virt.left;
    case SM_YVIRTUALSCREEN: return virt.top;
    case SM_CXVIRTUALSCREEN: return virt.width();
    case SM_CYVIRTUALSCREEN: return virt.height();
    case SM_CMONITORS: return static_cast<int32_t>(config.monitors.size());
    default: return 0;
  }
}

uint32_t get_double_click_time() { return kDoubleClickMs; }

int32_t get_system_dpi() { return screen_config().dpi; }

bool get_dpi_for_monitor(Monitor monitor, uint32_t* dpi_x, uint32_t* dpi_y) {
  MonitorInfo info;
  if (!get_monitor_info(monitor, &info) || dpi_x == nullptr || dpi_y == nullptr)
    return false;
  *dpi_x = *dpi_y = static_cast<uint32_t>(get_system_dpi());
  return true;
}

}  // namespace vq::win
