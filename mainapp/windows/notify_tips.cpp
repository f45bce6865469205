#include "mainapp/windows/notify_tips.h"

#include "mainapp/windows/window_fit.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_timer.h"

using namespace vq::win;

namespace {

constexpr uint32_t kToastStyle = 0x80880000;  // pop-up with a border and a system menu
constexpr uint32_t kToastExStyle = 0x80;      // tool window: off the task bar

const char16_t* KindTheme(int kind) {
  switch (kind) {
    case kNotifyFailed: return u"theme_notify_tips_failed";
    case kNotifySuccess: return u"theme_notify_tips_success";
    case kNotifyWarning: return u"theme_notify_tips_warning";
    default: return nullptr;
  }
}

}  // namespace

bool ShowNotifyTips(Hwnd anchor, int kind, const std::u16string& text) {
  auto* toast = new NotifyWndTips(anchor, kind, text);
  const Hwnd hwnd = zuruva::CreateWindowFromXml(u"xml/Wnd", u"NotifyTipsWnd.xml", toast, Hwnd{}, u"", kToastStyle,
                                                kToastExStyle, nullptr);
  if (!hwnd) {
    delete toast;
    return false;
  }
  return true;
}

int NotifyWndTips::GetWndClassName(WndClass* wndclass) {
  wndclass->class_name = kNotifyTipsWindowClass;
  return 0;
}

void NotifyWndTips::OnStartMessage(Hwnd hwnd) {
  tinywin::OnStartMessage(hwnd);
  auto find = [](Hwnd h, const char16_t* name) {
    return reinterpret_cast<zuruva::IControl*>(
        send_message(h, zuruva::UIM_FINDCONTROL, 0, reinterpret_cast<LParam>(name)));
  };
  if (const char16_t* theme = KindTheme(kind_); theme != nullptr) {
    if (zuruva::IControl* icon = find(hwnd, u"notify_tips_icon"))
      icon->ApplyTheme(theme);
  }
  if (auto* label = dynamic_cast<zuruva::ILabel*>(find(hwnd, u"notify_tips_label")))
    label->SetText(text_.c_str());
  FitWindowToContent(hwnd);
  PlaceOverAnchor();
  show_window(hwnd, SW_SHOW);
  set_timer(hwnd, kNotifyTipsTimer, kNotifyTipsMs, nullptr);
}

void NotifyWndTips::PlaceOverAnchor() {
  Rect toast;
  Rect anchor;
  if (!get_window_rect(hwnd_, &toast) || !get_window_rect(anchor_, &anchor))
    return;
  const int32_t x = anchor.left + (anchor.width() - toast.width()) / 2;
  const int32_t y = anchor.top + toast.height() / 2;
  set_window_pos(hwnd_, Hwnd{}, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LResult NotifyWndTips::HandleMessage(uint32_t message, WParam wparam, LParam, bool&) {
  if ((message == WM_TIMER && wparam == kNotifyTipsTimer) || message == WM_KILLFOCUS) {
    kill_timer(hwnd_, kNotifyTipsTimer);
    post_message(hwnd_, WM_CLOSE, 0, 0);
  }
  return 0;
}

// A toast that never started (its layout failed) is deleted by its maker.
void NotifyWndTips::OnFinalMessage(Hwnd hwnd) {
  const bool started = static_cast<bool>(hwnd_);
  tinywin::OnFinalMessage(hwnd);
  if (started)
    delete this;
}
