// ComboWnd: the pop-up that shows a combo's list while it is open.
#include <algorithm>

#include "platform/window/message_queue.h"
#include "platform/window/screen.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "zuruva/controls/combo.h"
#include "zuruva/core/layout.h"

namespace zuruva {

using namespace vq::win;

LResult ComboWnd::HandleMessage(uint32_t message, WParam wparam, LParam lparam, bool& handled) {
  switch (message) {
    case WM_CREATE: handled = true; return OnCreate();
    case WM_KILLFOCUS: PostMessage(WM_CLOSE, 0, 0); break;
    case WM_KEYDOWN:
      // Escape closes the drop-down; the selection stays what it was.
      if (wparam == VK_ESCAPE) {
        PostMessage(WM_CLOSE, 0, 0);
        handled = true;
        return 0;
      }
      break;
    case WM_CLOSE:
      // The list is only taken out; the combo keeps it.
      if (auto* box = dynamic_cast<BoxBase*>(GetRoot()))
        box->RemoveAll();
      break;
    default: break;
  }
  return Window::HandleMessage(message, wparam, lparam, handled);
}

LResult ComboWnd::OnCreate() {
  InitRenderForHwnd();
  if (combo_ == nullptr)
    return -1;
  auto* box = new BoxBase();
  box->SetAutoDestroy(false);
  box->Add(&combo_->GetList());
  AttachRoot(box);
  if (const Window* owner = combo_->GetWindow())
    SetXmlDir(owner->GetXmlDir().c_str());
  SetShadowAttached(false);
  const Rect r = PlaceBelowOrAbove(*combo_);
  move_window(GetHwnd(), r.left, r.top, r.width(), r.height(), false);
  return 0;
}

Rect ComboWnd::PlaceBelowOrAbove(const Combo& combo) const {
  Size size = combo.GetDropSize();
  combo.DpiScaleSize(size, true);
  const Rect r = combo.GetScrolledPos();
  const int left = r.left;
  const int right = size.cx > 0 ? r.left + size.cx : r.right;
  ListBox& list = combo.GetList();
  int64_t content = 0;
  for (ControlBase* item : list.children()) {
    if (item->IsVisible())
      content += item->EstimateSize(Size{right - left, size.cy}).cy;
  }
  const Rect padding = list.GetLayout()->GetScaledPadding();
  content += padding.top + padding.bottom;
  const int height = static_cast<int>(std::min<int64_t>(content, size.cy));
  const Hwnd from = combo.GetWindow() != nullptr ? combo.GetWindow()->GetHwnd() : Hwnd{};
  auto to_screen = [from](int l, int t, int rr, int b) {
    Point corners[2] = {{l, t}, {rr, b}};
    map_window_points(from, Hwnd{}, corners, 2);
    return Rect{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  };
  const Rect below = to_screen(left, r.bottom, right, r.bottom + height);
  // The monitor the combo itself is on, not that of the pop-up's empty
  // rectangle at the screen's origin.
  MonitorInfo monitor;
  if (get_monitor_info(monitor_from_rect(to_screen(r.left, r.top, r.right, r.bottom), MONITOR_DEFAULTTONEAREST),
                       &monitor) &&
      below.bottom > monitor.work.bottom)
    return to_screen(left, r.top - height, right, r.top);
  return below;
}

void ComboWnd::ForgetCombo() {
  if (auto* box = dynamic_cast<BoxBase*>(GetRoot()))
    box->RemoveAll();
  if (combo_ != nullptr)
    InitControl(&combo_->GetList(), nullptr, true);
  combo_ = nullptr;
}

void ComboWnd::OnFinalMessage(Hwnd hwnd) {
  if (combo_ != nullptr) {
    Combo* combo = combo_;
    ForgetCombo();
    combo->drop_window_ = Hwnd{};
    combo->Redraw(false);
  }
  Window::OnFinalMessage(hwnd);
}

}  // namespace zuruva
