// The main program's toast: an icon and one line of text shown over a
// window, without an owner, for three seconds or until it loses the focus;
// it does not hold its caller up, and several may show at once. UI thread.
#pragma once

#include <string>

#include "platform/window/win_types.h"
#include "zuruva.h"

inline constexpr char16_t kNotifyTipsWindowClass[] = u"_NUV_NUV_DATA_NOTIFY_TIPS_WND_CLASS_";
inline constexpr uintptr_t kNotifyTipsTimer = 1000;
inline constexpr uint32_t kNotifyTipsMs = 3000;

// The toast's icon; another value keeps the layout's (success).
enum NotifyTipsKind : int { kNotifyFailed = 0, kNotifySuccess = 1, kNotifyWarning = 2 };

// The control names the toast looks up in "xml/Wnd/NotifyTipsWnd.xml".
inline constexpr const char16_t* kNotifyTipsControls[] = {u"notify_tips_icon", u"notify_tips_label"};

// Shows a toast horizontally centred on `anchor`, its top half its own
// height below the anchor's top edge. False when it cannot be made.
bool ShowNotifyTips(vq::win::Hwnd anchor, int kind, const std::u16string& text);

// The toast's window sink; it deletes itself when its window is gone.
class NotifyWndTips : public zuruva::tinywin {
 public:
  NotifyWndTips(vq::win::Hwnd anchor, int kind, std::u16string text)
      : anchor_(anchor), kind_(kind), text_(std::move(text)) {}

  int GetWndClassName(vq::win::WndClass* wndclass) override;
  void OnStartMessage(vq::win::Hwnd hwnd) override;
  void OnFinalMessage(vq::win::Hwnd hwnd) override;
  vq::win::LResult HandleMessage(uint32_t message, vq::win::WParam wparam, vq::win::LParam lparam,
                                 bool& handled) override;

 private:
  void PlaceOverAnchor();

  vq::win::Hwnd anchor_;
  int kind_;
  std::u16string text_;
};
