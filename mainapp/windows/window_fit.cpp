#include "mainapp/windows/window_fit.h"

#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "zuruva/core/control_base.h"

using namespace vq::win;

zuruva::Window* FrameworkWindow(Hwnd hwnd) {
  if (!is_window(hwnd))
    return nullptr;
  return reinterpret_cast<zuruva::Window*>(get_window_long_ptr(hwnd, GWL_USERDATA));
}

void FitWindowToContent(Hwnd hwnd) {
  zuruva::Window* window = FrameworkWindow(hwnd);
  zuruva::ControlBase* root = window != nullptr ? window->GetRoot() : nullptr;
  if (root == nullptr || (root->GetScaledWidth() != zuruva::kSizeAuto && root->GetScaledHeight() != zuruva::kSizeAuto))
    return;
  constexpr int kUnbounded = 99999;
  const zuruva::Size size = zuruva::ClampSizeToLimits(*root, root->EstimateSize(zuruva::Size{kUnbounded, kUnbounded}));
  Rect now;
  get_window_rect(hwnd, &now);
  move_window(hwnd, now.left, now.top, size.cx, size.cy, true);
}
