#include "mainapp/windows/bitlocker_unlock_wnd.h"

#include <string.h>

#include "mainapp/scancore/bitlocker_lock.h"
#include "mainapp/windows/message_tips.h"
#include "mainapp/windows/window_fit.h"
#include "platform/text/wformat.h"
#include "platform/window/input.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_centering.h"
#include "zuruva_find.h"

using namespace vq::win;

namespace {

// A BitLocker password is at most 256 characters.
constexpr int kPasswordLimit = 256;

void Wipe(std::u16string& secret) {
  explicit_bzero(secret.data(), secret.capacity() * sizeof(char16_t));
  secret.clear();
}

}  // namespace

BitLockerUnlockWnd::BitLockerUnlockWnd(std::u16string volume_path, std::u16string name)
    : volume_path_(std::move(volume_path)),
      name_(std::move(name)),
      self_(std::make_shared<BitLockerUnlockWnd*>(this)) {}

BitLockerUnlockWnd::~BitLockerUnlockWnd() { *self_ = nullptr; }

int BitLockerUnlockWnd::GetWndClassName(WndClass* wndclass) {
  wndclass->class_name = kBitLockerUnlockWindowClass;
  return 0;
}

void BitLockerUnlockWnd::OnStartMessage(Hwnd hwnd) {
  tinywin::OnStartMessage(hwnd);
  // The desktop's window list names the box as its caption does.
  set_window_text(hwnd, zuruva::GetLangText(u"STRID_BITLOCKER_UNLOCK_TITLE").c_str());
  if (auto* prompt = zuruva::FindControlAs<zuruva::ILabel>(hwnd, u"lb_unlock_prompt"))
    prompt->SetText(vq::text::wformat(zuruva::GetLangText(u"STRID_BITLOCKER_UNLOCK_PROMPT"), name_).c_str());
  auto* edit = zuruva::FindControlAs<zuruva::IRichEdit>(hwnd, u"edit_password");
  if (edit != nullptr) {
    edit->SetPassword(true);
    edit->SetLimitText(kPasswordLimit);
  }
  ShowInfo(u"", false);
  vq::win::center_window(hwnd);
  Bind(u"btn_ok", zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { OnUnlock(); });
  Bind(u"edit_password", zuruva::EVENT_RETURN, [this](zuruva::_Msg*) { OnUnlock(); });
  Bind(u"btn_cancel", zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { Close(); });
  Bind(u"btn_close", zuruva::EVENT_CLICK, [this](zuruva::_Msg*) { Close(); });
  Bind(u"edit_password", zuruva::EVENT_SETFOCUS, [hwnd](zuruva::_Msg*) {
    if (auto* box = zuruva::FindControlAs<zuruva::IControl>(hwnd, u"edit_box"))
      box->ApplyTheme(u"theme_box_select_border");
  });
  Bind(u"edit_password", zuruva::EVENT_KILLFOCUS, [hwnd](zuruva::_Msg*) {
    if (auto* box = zuruva::FindControlAs<zuruva::IControl>(hwnd, u"edit_box"))
      box->ApplyTheme(u"theme_box_normal_border");
  });
  if (edit != nullptr)
    edit->SetFocus();
}

LResult BitLockerUnlockWnd::HandleMessage(uint32_t message, WParam wparam, LParam, bool& handled) {
  if (message == WM_CLOSE && unlocking_) {
    // The unlock's answer closes the box; until then it stays.
    handled = true;
  } else if (message == WM_KEYDOWN && wparam == VK_ESCAPE) {
    Close();
    handled = true;
  } else if (message == WM_KEYDOWN && wparam == VK_TAB) {
    MoveFocus(get_key_state(VK_SHIFT) < 0);
    handled = true;
  }
  return 0;
}

void BitLockerUnlockWnd::OnUnlock() {
  auto* edit = zuruva::FindControlAs<zuruva::IRichEdit>(hwnd_, u"edit_password");
  if (unlocking_ || edit == nullptr)
    return;
  std::u16string password = edit->GetText();
  // The edit's text, and the copy it handed out, are wiped here.
  edit->SetText(u"");
  if (password.empty()) {
    edit->SetFocus();
    return;
  }
  SetBusy(true);
  ShowInfo(zuruva::GetLangText(u"STRID_BITLOCKER_UNLOCKING"), false);
  BitLockerUnLockOnWorker(volume_path_, password, [self = self_](int32_t result) {
    if (*self != nullptr)
      (*self)->OnUnlockResult(result);
  });
  Wipe(password);
}

void BitLockerUnlockWnd::OnUnlockResult(int32_t result) {
  SetBusy(false);
  if (result == 0) {
    unlocked_ = true;
    post_message(hwnd_, WM_CLOSE, 0, 0);
    return;
  }
  ShowInfo(zuruva::GetLangText(result == kBitLockerStillLocked ? u"STRID_BITLOCKER_WRONG_PASSWORD"
                                                               : u"STRID_BITLOCKER_UNLOCK_FAILED"),
           true);
  if (auto* edit = zuruva::FindControlAs<zuruva::IControl>(hwnd_, u"edit_password"))
    edit->SetFocus();
}

void BitLockerUnlockWnd::Close() {
  if (!unlocking_)
    post_message(hwnd_, WM_CLOSE, 0, 0);
}

void BitLockerUnlockWnd::SetBusy(bool busy) {
  unlocking_ = busy;
  for (const char16_t* name : {u"edit_password", u"btn_ok", u"btn_cancel", u"btn_close"}) {
    if (auto* control = zuruva::FindControlAs<zuruva::IControl>(hwnd_, name))
      control->SetEnabled(!busy);
  }
}

// The line under the edit: what the unlock is doing, or why it did not;
// the box grows or shrinks with it.
void BitLockerUnlockWnd::ShowInfo(const std::u16string& text, bool problem) {
  if (auto* info = zuruva::FindControlAs<zuruva::ILabel>(hwnd_, u"lb_unlock_info")) {
    info->SetText(text.c_str());
    info->ApplyTheme(problem ? u"theme_select_folder_info" : u"theme_text_secondary");
    info->SetVisible(!text.empty());
  }
  FitWindowToContent(hwnd_);
}

void BitLockerUnlockWnd::MoveFocus(bool backward) {
  static constexpr const char16_t* kOrder[] = {u"edit_password", u"btn_ok", u"btn_cancel", u"btn_close"};
  MoveFocusAmong(hwnd_, kOrder, backward);
}

bool ShowBitLockerUnlock(Hwnd owner, const std::u16string& volume_path, const std::u16string& name) {
  BitLockerUnlockWnd box(volume_path, name);
  return RunBoxWindow(owner, u"BitLockerUnlockWnd.xml", &box) && box.Unlocked();
}
