#include "setup/windows/setup_dialogs.h"

#include <memory>
#include <optional>

#include "install/core/setup_app.h"
#include "platform/window/input.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_centering.h"
#include "platform/window/window_styles.h"
#include "zuruva.h"
#include "zuruva_find.h"

namespace {

using namespace vq::win;

// WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_MINIMIZEBOX
constexpr uint32_t kDialogStyle = 0x86020000;
constexpr char16_t kTitle[] = u"Vaultiq";

void CloseWith(Hwnd hwnd, int code) { post_message(hwnd, WM_CLOSE, static_cast<WParam>(code), 0); }

Hwnd CreateDialog(const char16_t* layout, zuruva::tinywin* sink, Hwnd owner) {
  return zuruva::CreateWindowFromXml(kDialogSkinFolder, layout, sink, owner, kTitle, kDialogStyle, 0, nullptr);
}

}  // namespace

void RunModalLoop(Hwnd dialog, Hwnd owner) {
  const bool disable = owner && is_window_enabled(owner);
  if (disable)
    enable_window(owner, false);
  std::optional<int32_t> quit;
  Msg msg;
  while (is_window(dialog)) {
    const int32_t got = get_message(&msg, Hwnd{}, 0, 0);
    if (got == 0) {
      quit = static_cast<int32_t>(msg.wparam);
      destroy_window(dialog);
      break;
    }
    if (got < 0)
      break;
    translate_message(&msg);
    dispatch_message(&msg);
  }
  if (disable)
    enable_window(owner, true);
  if (owner && is_window(owner))
    set_focus(owner);
  if (quit)
    post_quit_message(*quit);
}

// RetainWnd

int RetainWnd::Show(Hwnd owner) {
  RetainWnd sink;
  const Hwnd hwnd = CreateDialog(u"RetainWnd.xml", &sink, owner);
  if (!hwnd)
    return 0;
  show_window(hwnd, SW_SHOWNORMAL);
  RunModalLoop(hwnd, owner);
  return sink.result_ == kDialogOk ? 1 : 0;
}

int RetainWnd::GetWndClassName(WndClass* wndclass) {
  wndclass->class_name = kRetainWindowClass;
  return 0;
}

void RetainWnd::OnStartMessage(Hwnd hwnd) {
  tinywin::OnStartMessage(hwnd);
  set_window_text(hwnd, kTitle);
  center_window(hwnd);
  Bind(u"btn_continue", zuruva::EVENT_CLICK, [hwnd](zuruva::_Msg*) { CloseWith(hwnd, kDialogOk); });
}

LResult RetainWnd::HandleMessage(uint32_t message, WParam wparam, LParam, bool&) {
  if (message == WM_CLOSE)
    result_ = static_cast<int>(wparam);
  return 0;
}

// MessageWnd

int MessageWnd::Show(const MessageParams& params) {
  std::unique_ptr<MessageWnd> sink(new MessageWnd(params));
  const Hwnd hwnd = CreateDialog(u"MessageWnd.xml", sink.get(), params.owner);
  if (!hwnd)
    return 0;
  show_window(hwnd, SW_SHOWNORMAL);
  if (!params.modal) {
    (void)sink.release();  // deleted at its final message
    return 0;
  }
  RunModalLoop(hwnd, params.owner);
  return sink->result_;
}

int MessageWnd::GetWndClassName(WndClass* wndclass) {
  wndclass->class_name = kMessageWindowClass;
  return 0;
}

void MessageWnd::OnStartMessage(Hwnd hwnd) {
  tinywin::OnStartMessage(hwnd);
  set_window_text(hwnd, kTitle);
  if (auto* icon = zuruva::FindControlAs<zuruva::IControl>(hwnd, u"ct_icon"); icon && !params_.icon.empty())
    icon->SetBkImage(params_.icon.c_str());
  if (auto* text = zuruva::FindControlAs<zuruva::ILabel>(hwnd, u"lb_text"))
    text->SetText(params_.text.c_str());
  if (auto* ok = zuruva::FindControlAs<zuruva::ILabel>(hwnd, u"okbtn"))
    ok->SetText(params_.ok_text.c_str());
  if (auto* cancel = zuruva::FindControlAs<zuruva::ILabel>(hwnd, u"cancelbtn")) {
    cancel->SetText(params_.cancel_text.c_str());
    cancel->SetVisible(!params_.cancel_text.empty());
  }
  center_window(hwnd);
  Bind(u"okbtn", zuruva::EVENT_CLICK, [hwnd](zuruva::_Msg*) { CloseWith(hwnd, kDialogOk); });
  Bind(u"cancelbtn", zuruva::EVENT_CLICK, [hwnd](zuruva::_Msg*) { CloseWith(hwnd, kDialogCancel); });
}

LResult MessageWnd::HandleMessage(uint32_t message, WParam wparam, LParam, bool&) {
  if (message == WM_CLOSE)
    result_ = static_cast<int>(wparam);
  return 0;
}

void MessageWnd::OnFinalMessage(Hwnd hwnd) {
  tinywin::OnFinalMessage(hwnd);
  if (!params_.modal)
    delete this;
}
