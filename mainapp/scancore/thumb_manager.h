// Thumbnail requests of the result views, handed to the previewer in
// batches: ThumbManager collects (tree letter, item context) pairs, drops
// repeats by context, and hands what has gathered over at most once every
// 500 ms. Its pacing thread waits (on a condition with a time-out) while
// nothing is due, so it costs nothing when idle.
//
// A batch goes IO (Exec) -> DATA (DataThreadManager::RequestThumbnails,
// which reads the result tree where it lives) -> IO (the previewer). A
// context may be asked for again once the batch holding it was taken.
//
// PushRequest: any thread (the views push on the UI thread). The instance
// from GetInstance lives until the process ends; tests make their own,
// without the thread, and drive PaceStep with their own times.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "mainapp/scancore/data_thread_manager.h"

#include "platform/thread/thread.h"

class ThumbManager {
 public:
  using Pair = DataThreadManager::PreviewPair;
  static constexpr int64_t kIntervalMs = 500;

  static ThumbManager& GetInstance();
  // `post_exec` asks for Exec on the IO queue; with `paced` a thread of its
  // own calls PaceStep on the process clock.
  ThumbManager(std::function<void()> post_exec, bool paced);
  ~ThumbManager();
  ThumbManager(const ThumbManager&) = delete;
  ThumbManager& operator=(const ThumbManager&) = delete;

  void PushRequest(Pair request);
  // At `now_ms`: posts Exec when requests wait and the last post is at
  // least kIntervalMs old. Returns how long to wait before the next step,
  // or -1 to wait for the next push.
  int64_t PaceStep(int64_t now_ms);
  // IO queue: takes every pending request; a non-empty batch goes to
  // `send` (by default DataThreadManager::RequestThumbnails on DATA).
  void Exec();
  void SetBatchSinkForTesting(std::function<void(std::vector<Pair>)> send) { send_ = std::move(send); }

 private:
  void DelayExec();

  std::mutex lock_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool ran_ = false;  // a batch was posted before
  int64_t last_run_ = 0;
  std::vector<Pair> pending_;
  std::set<uintptr_t> requested_;
  std::function<void()> post_exec_;
  std::function<void(std::vector<Pair>)> send_;
  vq::platform::Thread pacer_;
};
