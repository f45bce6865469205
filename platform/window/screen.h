// The screen: monitors with their work areas, system metrics and the one DPI
// of the desktop, as the installed backend describes them. Any thread.
#pragma once

#include <cstdint>

#include "platform/window/win_types.h"

namespace vq::win {

// A monitor, by its place in the backend's list; null is "none".
struct Monitor {
  uint32_t index_plus_one = 0;
  explicit operator bool() const { return index_plus_one != 0; }
  friend bool operator==(Monitor, Monitor) = default;
};

inline constexpr uint32_t MONITOR_DEFAULTTONULL = 0;
inline constexpr uint32_t MONITOR_DEFAULTTOPRIMARY = 1;
inline constexpr uint32_t MONITOR_DEFAULTTONEAREST = 2;
inline constexpr uint32_t MONITORINFOF_PRIMARY = 1;

struct MonitorInfo {
  Rect monitor;
  Rect work;
  uint32_t flags = 0;
};

Monitor monitor_from_point(Point screen, uint32_t flags);
Monitor monitor_from_rect(const Rect& screen, uint32_t flags);
Monitor monitor_from_window(Hwnd hwnd, uint32_t flags);
bool get_monitor_info(Monitor monitor, MonitorInfo* info);

inline constexpr int32_t SM_CXSCREEN = 0;
inline constexpr int32_t SM_CYSCREEN = 1;
inline constexpr int32_t SM_CXDOUBLECLK = 36;
inline constexpr int32_t SM_CYDOUBLECLK = 37;
inline constexpr int32_t SM_XVIRTUALSCREEN = 76;
inline constexpr int32_t SM_YVIRTUALSCREEN = 77;
inline constexpr int32_t SM_CXVIRTUALSCREEN = 78;
inline constexpr int32_t SM_CYVIRTUALSCREEN = 79;
inline constexpr int32_t SM_CMONITORS = 80;

// Screen sizes are those of the primary monitor; 0 for an unknown index.
int32_t get_system_metrics(int32_t index);
// Milliseconds within which a second press makes a double click.
uint32_t get_double_click_time();

// The desktop has one DPI for every monitor.
int32_t get_system_dpi();
bool get_dpi_for_monitor(Monitor monitor, uint32_t* dpi_x, uint32_t* dpi_y);

}  // namespace vq::win
