// Window: WM_PAINT. A pending layout pass, then the tree painted into the
// window's one offscreen surface and copied to the screen in one step (a
// layered window hands over its whole image).
#include <algorithm>

#include "platform/window/paint.h"
#include "platform/window/screen.h"
#include "platform/window/window.h"
#include "zuruva/core/control_base.h"
#include "zuruva/core/window.h"

namespace zuruva {

using namespace vq::win;

namespace {

constexpr int kUnbounded = 99999;

}  // namespace

void Window::AutoSizeBeforePaint() {
  if (!need_layout_ || !root_->IsArrangePending() ||
      (root_->GetScaledWidth() != kSizeAuto && root_->GetScaledHeight() != kSizeAuto))
    return;
  const Size size = ClampSizeToLimits(*root_, root_->EstimateSize(Size{kUnbounded, kUnbounded}));
  Rect window;
  get_window_rect(hwnd_, &window);
  move_window(hwnd_, window.left, window.top, size.cx, size.cy, true);
}

// A layered window is always pushed whole, so an update area that the
// screen edge cut is widened back to the client edge.
void Window::FitLayeredUpdate(Rect& update, const Rect& client) const {
  const int vx = get_system_metrics(SM_XVIRTUALSCREEN);
  const int vy = get_system_metrics(SM_YVIRTUALSCREEN);
  const int vw = get_system_metrics(SM_CXVIRTUALSCREEN);
  const int vh = get_system_metrics(SM_CYVIRTUALSCREEN);
  Rect w;
  get_window_rect(hwnd_, &w);
  if (w.left < vx && w.left + update.left == vx)
    update.left = client.left;
  if (w.top < vy && w.top + update.top == vy)
    update.top = client.top;
  if (w.right > vw && w.left + update.right == vx + vw)
    update.right = client.right;
  if (w.bottom > vh && w.top + update.bottom == vy + vh)
    update.bottom = client.bottom;
}

void Window::PresentUpdate(const Rect& update, const Rect& client) {
  uint8_t* bits = render_->GetBits();
  if (bits == nullptr)
    return;
  const FrameView frame{bits, render_->GetWidth(), render_->GetHeight(), render_->GetDC()->bitmap()->stride()};
  if (layered_)
    update_layered_window(hwnd_, frame, layered_alpha_);
  else
    present_frame(hwnd_, frame, intersect(update, client));
}

void Window::OnPaint() {
  PaintStruct ps;
  if (is_iconic(hwnd_) || root_ == nullptr) {
    begin_paint(hwnd_, &ps);
    end_paint(hwnd_, &ps);
    return;
  }
  AutoSizeBeforePaint();
  Rect update;
  get_update_rect(hwnd_, &update, false);
  if (update.empty() && !force_paint_)
    return;
  Rect client;
  get_client_rect(hwnd_, &client);
  Rect window;
  get_window_rect(hwnd_, &window);
  client.bottom = std::min(client.bottom, client.top + window.height());
  if (layered_)
    FitLayeredUpdate(update, client);
  begin_paint(hwnd_, &ps);
  if (need_layout_ && client.empty()) {
    need_layout_ = false;
  } else if (need_layout_) {
    UpdateLayout(client);  // what placing asks for again waits for the next paint
    if (force_paint_) {
      force_paint_ = false;
      root_->SetFadeVisible(true);
      GiveFocusOnActivation();
    }
  }
  if (!render_)
    InitRender();
  if (render_->Resize(client.width(), client.height(), true))
    update = Rect{0, 0, client.width(), client.height()};
  if (layered_)
    render_->ClearRect(update, 0);
  PaintTree(update);
  PresentUpdate(update, client);
  end_paint(hwnd_, &ps);
}

}  // namespace zuruva
