// Tests only: a main window for the scan core's tests on the headless
// desktop. It records the scan messages it is sent or posted, hands the scan
// states to the state hub as the main window does, and lets a test react to
// a state (answer the deep-scan question, stop, go home) the way the user
// would. It becomes the application's main window while it lives; the
// creating thread pumps it.
#pragma once

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/window/message_ids.h"
#include "platform/window/win_types.h"

// Posted by a test when everything it waits for has been posted before it.
inline constexpr uint32_t WM_APP_SCAN_TEST_DONE = vq::win::WM_APP + 18;
// Posted by a test to press the continue button when the pump reaches it.
inline constexpr uint32_t WM_APP_SCAN_TEST_RESUME = vq::win::WM_APP + 19;

class ScanTestMainWindow {
 public:
  ScanTestMainWindow();
  ~ScanTestMainWindow();
  ScanTestMainWindow(const ScanTestMainWindow&) = delete;
  ScanTestMainWindow& operator=(const ScanTestMainWindow&) = delete;

  vq::win::Hwnd hwnd() const { return hwnd_; }
  // (message, wparam) of every scan message, in the order handled.
  std::vector<std::pair<uint32_t, uintptr_t>> Messages() const;
  // The wparams of one message.
  std::vector<uintptr_t> Values(uint32_t message) const;
  // Runs on the UI thread after a state message reached the hub.
  std::function<void(int state)> on_state;
  // Pumps until one more scan message with this id was handled; after a few
  // seconds the test fails naming it.
  void PumpUntil(uint32_t message);

 private:
  static vq::win::LResult Proc(vq::win::Hwnd, uint32_t, vq::win::WParam, vq::win::LParam);
  vq::win::Hwnd hwnd_;
  mutable std::mutex mutex_;
  std::vector<std::pair<uint32_t, uintptr_t>> messages_;
};

// The user's answer to the deep-scan question, given as the result page
// does: the flag, the signal, and the deep-scanning state for "run".
void AnswerDeepScan(bool run);
// The bottom bar's pause and continue buttons.
void PressPause();
void PressContinue();
