// The installer's two small dialogs, both modal over the setup window:
// RetainWnd asks whether to go on installing when the user closes the
// window before installing, MessageWnd shows a message with one or two
// buttons. Each lives only inside its Show call, which runs a loop of the
// thread's messages (so the worker's posted progress keeps arriving) with
// the owner disabled. UI thread.
#pragma once

#include <string>

#include "zuruva/core/tinywin.h"

inline constexpr char16_t kRetainWindowClass[] = u"_NUV_DATA_RECOVERY_SETUP_RETAIN_WND_CLASS_";
inline constexpr char16_t kMessageWindowClass[] = u"_NUV_DATA_RECOVERY_SETUP_MSG_WND_CLASS_";
inline constexpr char16_t kDialogSkinFolder[] = u"MessageWnd\\";

// Close codes of the dialogs.
inline constexpr int kDialogOk = 1;
inline constexpr int kDialogCancel = 8;

// Runs the thread's messages until `dialog` is gone, with `owner` disabled
// meanwhile; the owner is enabled and focused again afterwards. A WM_QUIT
// met ends the wait (destroying the dialog) and is posted again.
void RunModalLoop(vq::win::Hwnd dialog, vq::win::Hwnd owner);

class RetainWnd final : public zuruva::tinywin {
 public:
  // 1 when the user chose to continue, else 0 (closed, or no window).
  static int Show(vq::win::Hwnd owner);

  int GetWndClassName(vq::win::WndClass* wndclass) override;
  void OnStartMessage(vq::win::Hwnd hwnd) override;
  vq::win::LResult HandleMessage(uint32_t message, vq::win::WParam wparam, vq::win::LParam lparam,
                                 bool& handled) override;

 private:
  int result_ = 0;
};

struct MessageParams {
  std::u16string icon;  // a skin picture; empty: the layout's
  std::u16string text;
  std::u16string cancel_text;  // empty: no cancel button
  std::u16string ok_text;
  bool modal = true;
  vq::win::Hwnd owner;
};

class MessageWnd final : public zuruva::tinywin {
 public:
  // Modal: the close code (kDialogOk, kDialogCancel for the cancel button
  // or the close button, 0 otherwise). Not modal: shows the window, which
  // deletes itself when closed, and returns 0. 0 when it cannot be made.
  static int Show(const MessageParams& params);

  int GetWndClassName(vq::win::WndClass* wndclass) override;
  void OnStartMessage(vq::win::Hwnd hwnd) override;
  vq::win::LResult HandleMessage(uint32_t message, vq::win::WParam wparam, vq::win::LParam lparam,
                                 bool& handled) override;
  void OnFinalMessage(vq::win::Hwnd hwnd) override;

 private:
  explicit MessageWnd(MessageParams params) : params_(std::move(params)) {}

  MessageParams params_;
  int result_ = 0;
};
