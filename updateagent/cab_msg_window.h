// The message window of one running cabinet task: it keeps the task's
// receivers (callers' windows of this process with their message numbers,
// and joined processes) and posts every stage to all of them as
// (message, wparam = task id, lparam = (value << 16) | stage).
//
// Thread: the window and every call belong to the thread that created it
// (the agent's thread). The task's unpack worker posts
// WM_CAB_TASK_PROGRESS to it from its own thread. Progress is thinned: at
// most one download-progress post and one unpack-progress post per 500 ms of
// the process clock; 200 and 400 always pass. The object deletes itself when
// its window is destroyed (Close posts WM_CLOSE; a window never created is
// deleted by its owner).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/window/win_types.h"
#include "updateagent/cab_task_endpoint.h"
#include "updateagent/caller_delivery.h"

// Messages of the task window: a join (wparam the caller's message number,
// 0 to leave; lparam the caller's window), and unpack progress (wparam the
// task id; lparam a percentage, 200 or 400).
inline constexpr uint32_t WM_CAB_TASK_JOIN = 0x1400;
inline constexpr uint32_t WM_CAB_TASK_PROGRESS = 0x1401;

enum class CabTaskStage { kCheck = 1, kDownload = 2, kVerify = 3, kUnpack = 4 };
inline constexpr int kStageDone = 200;
inline constexpr int kStageFailed = 400;

class CabUpdateServer;

class OrvCabMsgWnd {
 public:
  // `server` hears of the end of an unpack (EndTask); it outlives the window.
  OrvCabMsgWnd(std::u16string task_name, CallerPoster poster, CabUpdateServer* server);
  ~OrvCabMsgWnd();
  OrvCabMsgWnd(const OrvCabMsgWnd&) = delete;
  OrvCabMsgWnd& operator=(const OrvCabMsgWnd&) = delete;

  // Creates the window (class "OrvCabMsgServer_Class", titled with the task
  // name, never shown) and starts listening for other processes; false when
  // the window cannot be made (a socket that cannot be had is logged and
  // leaves the task to this process).
  bool Create();
  vq::win::Hwnd window() const { return window_; }

  // A receiver of this process: added, or its message number replaced; a
  // message number of 0 removes it.
  void Join(vq::win::Hwnd caller, uint32_t message);
  size_t ReceiverCount() const { return receivers_.size(); }

  void NotifyCheckResult(unsigned int task_id, bool ok);
  void NotifyDownloadResult(unsigned int task_id, bool ok);
  void NotifyDownloadProgress(unsigned int task_id, int percent);
  void NotifyVerifyResult(unsigned int task_id, bool ok);
  void Close();

 private:
  // (remote, id): a window handle of this process, or a joined process's
  // connection.
  using Receiver = std::pair<bool, uint64_t>;

  static vq::win::LResult WindowProc(vq::win::Hwnd hwnd, uint32_t message, vq::win::WParam wparam,
                                     vq::win::LParam lparam);
  vq::win::LResult HandleMessage(uint32_t message, vq::win::WParam wparam, vq::win::LParam lparam);
  void Post(unsigned int task_id, CabTaskStage stage, int value);
  // True when a thinned post may go now (and the time is taken).
  static bool TakeSlot(std::atomic<uint32_t>* last);

  std::u16string task_name_;
  CallerPoster poster_;
  CabUpdateServer* server_;
  vq::win::Hwnd window_;
  std::unique_ptr<CabTaskEndpoint> endpoint_;
  std::map<Receiver, uint32_t> receivers_;
  std::atomic<uint32_t> last_relay_{0};
  std::atomic<uint32_t> last_download_progress_{0};
};
