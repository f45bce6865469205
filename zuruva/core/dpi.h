// DPI state and scaling. Skins are designed at 96 dpi; a display's density
// is a scale in percent (96 dpi = 100, 144 dpi = 150). Each window keeps its
// own scale and uses the *By functions; code without a window uses the
// system scale, which applies only while the process is DPI aware.
//
// The state is set once by Init on the UI thread and read there afterwards.
// All scaling uses MulDiv (round to nearest, halves away from zero) and
// changes nothing at 100. Negative sentinels (-1 stretch, -2 automatic) must
// not be scaled by callers.
#pragma once

#include <cstdint>
#include <optional>

#include "zuruva/core/basics.h"

namespace zuruva {

// Asks the system for awareness the first time; 1 when the process is (or
// already was) aware, 0 when the system refused.
int EnableDpiAwareness(int awareness);
bool IsDpiAware();
// The DPI of the monitor nearest (1, 1); 96 when the system cannot tell.
int GetSystemDpi();
// While aware: the system scale becomes MulDiv(dpi, 100, 96).
void SetSystemDpiScale(int dpi);
int GetSystemDpiScale();  // 100 unless aware
// The display's scale whether aware or not; windows start from it.
int GetMonitorDpiScale();
int DpiToPercent(int dpi);

void DpiScale(int& value, bool to_device);  // system scale, only while aware
int DpiScaleBy(int value, int scale, bool to_device);
void DpiScaleSize(Size& size, bool to_device);
void DpiScaleSize(Point& pair, bool to_device);
void DpiScaleSizeBy(Size& size, int scale, bool to_device);
void DpiScaleSizeBy(Point& pair, int scale, bool to_device);
// Rectangles scale by corner and by size apart, so two rectangles of one
// size keep equal sizes wherever they lie.
void DpiScaleRect(Rect& rect, bool to_device);
void DpiScaleRectBy(Rect& rect, int scale, bool to_device);

// What the system offers for DPI. The default asks the windowing layer,
// which always answers; tests install hooks that refuse or count.
struct DpiSystemHooks {
  bool (*set_process_aware)(int awareness) = nullptr;  // null: missing
  std::optional<int> (*monitor_dpi)() = nullptr;       // null: missing
};
void SetDpiSystemHooksForTesting(const DpiSystemHooks* hooks);  // null restores the default
// Forgets awareness and the system scale (tests only).
void ResetDpiStateForTesting();

}  // namespace zuruva
