#include "zuruva/core/dpi.h"

#include "platform/window/screen.h"

namespace zuruva {
namespace {

struct DpiState {
  bool aware = false;
  int system_scale = 100;
};

DpiState& State() {
  static DpiState state;
  return state;
}

bool PlatformSetAware(int) { return true; }  // the desktop has one DPI; nothing to switch

std::optional<int> PlatformMonitorDpi() {
  const vq::win::Monitor monitor = vq::win::monitor_from_point(Point{1, 1}, vq::win::MONITOR_DEFAULTTONEAREST);
  uint32_t x = 0;
  uint32_t y = 0;
  if (!vq::win::get_dpi_for_monitor(monitor, &x, &y))
    return std::nullopt;
  return static_cast<int>(x);
}

const DpiSystemHooks kPlatformHooks{&PlatformSetAware, &PlatformMonitorDpi};
const DpiSystemHooks* g_hooks = &kPlatformHooks;

int Scale(int value, int scale, bool to_device) {
  if (scale == 100)
    return value;
  return to_device ? MulDiv(value, scale, 100) : MulDiv(value, 100, scale);
}

}  // namespace

int EnableDpiAwareness(int awareness) {
  DpiState& s = State();
  if (s.aware)
    return 1;
  if (g_hooks->set_process_aware == nullptr || !g_hooks->set_process_aware(awareness)) {
    s.aware = false;
    return 0;
  }
  s.aware = true;
  return 1;
}

bool IsDpiAware() { return State().aware; }

int GetSystemDpi() {
  if (g_hooks->monitor_dpi == nullptr)
    return 96;
  return g_hooks->monitor_dpi().value_or(96);
}

void SetSystemDpiScale(int dpi) {
  if (State().aware)
    State().system_scale = MulDiv(dpi, 100, 96);
}

int GetSystemDpiScale() { return State().aware ? State().system_scale : 100; }
int GetMonitorDpiScale() { return MulDiv(GetSystemDpi(), 100, 96); }
int DpiToPercent(int dpi) { return MulDiv(dpi, 100, 96); }

void DpiScale(int& value, bool to_device) { value = Scale(value, GetSystemDpiScale(), to_device); }
int DpiScaleBy(int value, int scale, bool to_device) { return Scale(value, scale, to_device); }

void DpiScaleSize(Size& size, bool to_device) { DpiScaleSizeBy(size, GetSystemDpiScale(), to_device); }
void DpiScaleSize(Point& pair, bool to_device) { DpiScaleSizeBy(pair, GetSystemDpiScale(), to_device); }

void DpiScaleSizeBy(Size& size, int scale, bool to_device) {
  size.cx = Scale(size.cx, scale, to_device);
  size.cy = Scale(size.cy, scale, to_device);
}

void DpiScaleSizeBy(Point& pair, int scale, bool to_device) {
  pair.x = Scale(pair.x, scale, to_device);
  pair.y = Scale(pair.y, scale, to_device);
}

void DpiScaleRect(Rect& rect, bool to_device) { DpiScaleRectBy(rect, GetSystemDpiScale(), to_device); }

void DpiScaleRectBy(Rect& rect, int scale, bool to_device) {
  if (scale == 100)
    return;
  const int width = Scale(rect.right - rect.left, scale, to_device);
  const int height = Scale(rect.bottom - rect.top, scale, to_device);
  rect.left = Scale(rect.left, scale, to_device);
  rect.top = Scale(rect.top, scale, to_device);
  rect.right = rect.left + width;
  rect.bottom = rect.top + height;
}

void SetDpiSystemHooksForTesting(const DpiSystemHooks* hooks) { g_hooks = hooks ? hooks : &kPlatformHooks; }

void ResetDpiStateForTesting() { State() = DpiState{}; }

}  // namespace zuruva
