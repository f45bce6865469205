// CIPCChannel: the render process's channel to its peer program, over the
// windows of other processes (platform/window/remote_window.h): each message
// (CParasHelper) travels as its serialised UTF-16 text, terminating zero
// included, in one WM_COPYDATA to the other side's channel window.
//
// The channel's worker thread owns its window: a hidden top-level window of
// class kChannelWindowClass whose title is the process id in decimal, so the
// peer finds it (find_remote_window), served to the other processes of this
// user (serve_remote_windows; peers of another user never reach it). An
// arrived message that parses is posted to the owner window with the owner's
// message, the heap CParasHelper in wparam (the owner deletes it; a post
// that fails deletes it here). Sends run on the worker thread too, since a
// copy waits for the peer's window procedure; they go out in the order given.
//
// Start and Stop on the owner's thread; SendParas from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "pagehost/paras_helper.h"
#include "platform/thread/thread.h"
#include "platform/window/remote_window.h"
#include "platform/window/win_types.h"

inline constexpr char16_t kChannelWindowClass[] = u"PageHostIpcChannel";

class CIPCChannel {
 public:
  CIPCChannel() = default;
  ~CIPCChannel();  // stops
  CIPCChannel(const CIPCChannel&) = delete;
  CIPCChannel& operator=(const CIPCChannel&) = delete;

  // Starts the worker thread once and waits until its window exists (at most
  // 500 ms); false when it does not.
  bool Start(vq::win::Hwnd owner, uint32_t owner_message);
  // Closes the window and waits for the worker thread; sends still queued
  // are dropped.
  void Stop();
  bool IsReady() const;
  vq::win::Hwnd GetWindow() const;

  // The width of the length fields, for both directions.
  void SetFieldWidth(int width) { width_ = width; }
  int GetFieldWidth() const { return width_.load(); }

  // 0 when the channel is not ready or the message cannot be serialised,
  // else 1. `post`: queue and return; otherwise return once the peer's
  // window had it (or the send failed).
  int SendParas(const vq::win::RemoteWindow& target, const CParasHelper& paras, bool post);

 private:
  struct Outgoing {
    vq::win::RemoteWindow target;
    std::vector<uint8_t> bytes;
  };

  static vq::win::LResult WindowProc(vq::win::Hwnd hwnd, uint32_t message, vq::win::WParam wparam,
                                     vq::win::LParam lparam);
  void RunWorker();
  vq::win::LResult OnCopyData(const void* copy_data);
  void SendQueued();

  mutable std::mutex mutex_;
  vq::platform::Thread worker_;
  vq::win::Hwnd window_;
  bool window_made_ = false;  // made or failed
  bool running_ = false;
  vq::win::Hwnd owner_;
  uint32_t owner_message_ = 0;
  std::atomic<int> width_{CParasHelper::kNarrowWidth};
  std::condition_variable started_;
  std::deque<Outgoing> outgoing_;
};
