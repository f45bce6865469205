#include "mainapp/windows/window_fit.h"

#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "zuruva/core/box_base.h"
#include "zuruva/core/control_base.h"
#include "zuruva/core/window.h"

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

namespace {

// The index in `order` of the listed control holding `focus`, or -1.
int HolderIndex(zuruva::Window& window, std::span<const char16_t* const> order, zuruva::ControlBase* focus) {
  for (zuruva::ControlBase* c = focus; c != nullptr; c = c->GetParent()) {
    for (size_t i = 0; i < order.size(); ++i) {
      if (c == window.FindControl(order[i]))
        return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace

void MoveFocusAmong(Hwnd hwnd, std::span<const char16_t* const> order, bool backward) {
  zuruva::Window* window = FrameworkWindow(hwnd);
  if (window == nullptr || order.empty())
    return;
  const int count = static_cast<int>(order.size());
  const int held = HolderIndex(*window, order, window->GetFocusControl());
  const int step = backward ? count - 1 : 1;
  int at = held >= 0 ? held : (backward ? 0 : count - 1);
  for (int tried = 0; tried < count; ++tried) {
    at = (at + step) % count;
    zuruva::ControlBase* next = window->FindControl(order[at]);
    if (next != nullptr && next->IsVisible() && next->IsEnabled()) {
      next->SetFocus();
      return;
    }
  }
}
