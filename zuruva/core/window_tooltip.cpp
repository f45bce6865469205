// Window: the tooltip of the control the mouse rests on, shown by the
// common tooltip control after the hover time.
#include "platform/controls/tooltip.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "zuruva/core/control_base.h"
#include "zuruva/core/window.h"

namespace zuruva {

using namespace vq::win;

namespace {

constexpr uint32_t kHoverWithoutTip = 400;

}  // namespace

uint32_t Window::HoverTime() const {
  if (!tooltip_)
    return kHoverWithoutTip;
  return static_cast<uint32_t>(send_message(tooltip_, TTM_GETDELAYTIME, TTDT_INITIAL, 0));
}

bool Window::UpdateToolTip(Point client) {
  tracking_ = false;  // the next mouse move arms tracking again
  ControlBase* control = OwnControlAt(client);
  if (control == nullptr)
    return false;
  if (hover_ != nullptr) {
    const WeakRef alive = control->GetWeakRef();
    SendTo(hover_, EVENT_MOUSEHOVER, 0, 0, 0, client);
    if (alive.expired())
      return true;
  }
  if (tip_held_at_)
    return true;  // a key or a click put it away; it waits for the next hover
  tool_text_ = control->GetToolTip();
  tool_info_ = ToolInfo{};
  tool_info_.flags = TTF_IDISHWND;
  tool_info_.hwnd = hwnd_;
  tool_info_.id = static_cast<uintptr_t>(hwnd_.value);
  tool_info_.rect = control->GetPos();
  tool_info_.text = tool_text_.c_str();
  const auto info = reinterpret_cast<LParam>(&tool_info_);
  if (!tooltip_) {
    register_tooltip_class();
    tooltip_ = create_window_ex(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, 0, nullptr);
    if (!tooltip_)
      return true;
    send_message(tooltip_, TTM_ADDTOOLW, 0, info);
  }
  if (is_window_visible(tooltip_)) {
    if (tool_text_.empty()) {
      send_message(tooltip_, TTM_TRACKACTIVATE, 0, info);
    } else {
      send_message(tooltip_, TTM_SETTOOLINFOW, 0, info);
      send_message(tooltip_, TTM_TRACKPOSITION, 0, make_lparam(client.x, client.y));
    }
    return true;
  }
  send_message(tooltip_, TTM_SETMAXTIPWIDTH, 0, control->GetScaledToolTipWidth());
  send_message(tooltip_, TTM_SETTOOLINFOW, 0, info);
  send_message(tooltip_, TTM_TRACKACTIVATE, 1, info);
  return true;
}

}  // namespace zuruva
