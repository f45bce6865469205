// The box that unlocks a BitLocker-locked volume with its password before
// the volume is scanned: the password edit (bullets on the screen, never
// offered to the clipboard, no undo), Unlock and Cancel.
//
// Unlock hands the password to BitLockerUnLockOnWorker (the DISK queue runs
// cryptsetup, whose key derivation takes a second or more) and waits with
// the inputs off; the box closes once the volume reads. A wrong password,
// or an unlock that could not be tried (no cryptsetup, the administrator's
// consent refused), is said under the edit and the user may try again or
// cancel. The password lives in the edit only until Unlock takes it: the
// edit's text is wiped then, and so is every copy on its way to cryptsetup;
// it is never logged. While the unlock runs the box does not close. UI
// thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/window/win_types.h"
#include "zuruva.h"

inline constexpr char16_t kBitLockerUnlockWindowClass[] = u"_NUV_BITLOCKER_UNLOCK_WND_CLASS_";

// The control names the box looks up in "xml/Wnd/BitLockerUnlockWnd.xml".
inline constexpr const char16_t* kBitLockerUnlockControls[] = {u"lb_caption", u"btn_close",     u"lb_unlock_prompt",
                                                               u"edit_box",   u"edit_password", u"lb_unlock_info",
                                                               u"btn_cancel", u"btn_ok"};

class BitLockerUnlockWnd : public zuruva::tinywin {
 public:
  // `volume_path` names the volume for the unlock, `name` for the user.
  BitLockerUnlockWnd(std::u16string volume_path, std::u16string name);
  ~BitLockerUnlockWnd() override;

  int GetWndClassName(vq::win::WndClass* wndclass) override;
  void OnStartMessage(vq::win::Hwnd hwnd) override;
  vq::win::LResult HandleMessage(uint32_t message, vq::win::WParam wparam, vq::win::LParam lparam,
                                 bool& handled) override;

  bool Unlocked() const { return unlocked_; }
  bool Unlocking() const { return unlocking_; }

 private:
  void OnUnlock();
  void OnUnlockResult(int32_t result);
  void Close();
  void SetBusy(bool busy);
  void ShowInfo(const std::u16string& text, bool problem);
  void MoveFocus(bool backward);

  std::u16string volume_path_;
  std::u16string name_;
  bool unlocking_ = false;
  bool unlocked_ = false;
  // Lives as long as the box: a late answer finds it gone.
  std::shared_ptr<BitLockerUnlockWnd*> self_;
};

// Runs the box over `owner` until it closes; true once the volume is
// unlocked. False when the box cannot be made.
bool ShowBitLockerUnlock(vq::win::Hwnd owner, const std::u16string& volume_path, const std::u16string& name);
