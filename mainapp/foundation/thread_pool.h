// The main program's six task queues and the pool that holds them.
//
// Slot / queue / thread:
//   0 Threading::UI    "UI Thread"    no thread of its own: drained on the UI
//                                     thread when its message loop goes idle
//   1 Threading::IO    "IO Thread"    thumbnails, history writes
//   2 Threading::Disk  "DISK Thread"  disk model start-up, enumeration, release
//   3 Threading::Scan  "SCAN Thread"  scan drivers
//   4 Threading::Data  "DATA Thread"  result tree, queries, previews
//   5 Threading::Recv  "RECV Thread"  per-file recovery
//
// Guarantees of every queue:
// - FIFO: tasks run one after another in the order they stand in the queue;
//   PostTaskFront puts a task first. There is no ordering between queues.
// - A non-empty key replaces: posting with key k first destroys, unrun,
//   every queued task whose key is k.
// - Worker queues (1-5) run each task on their own named thread with the
//   queue unlocked, so a task may post to any queue, its own included.
// - Queue 0 runs only inside ThreadPool::RunUiTasks on the UI thread, in
//   batches of the batch size (50); one call drains the queue completely,
//   including tasks other threads post meanwhile. Each task runs with the
//   queue unlocked, so a task running on queue 0 may post to queue 0 (the
//   task runs in the same drain), and may run a nested message loop (a
//   modal dialog) whose idle handler drains queue 0 again: the nested drain
//   runs the tasks queued behind the running one, in order, and the outer
//   drain goes on with whatever is left.
// - Stop lets a running task finish; everything still queued is destroyed
//   without running. Posts to a slot that is empty (before StartAll, after
//   StopAll) are dropped silently.
// - A task must not throw (nothing catches it) and must not be empty.
//
// Every operation may be called from any thread, except RunUiTasks (UI
// thread only) and StartAll/StopAll (the application object, UI thread).
//
// Thread affinity: RunsOn(slot) tells whether the calling thread is the one
// that runs the slot's tasks - the slot's worker, for queue 0 the UI thread
// (the one that started the pool), and in a hand-pumped pool the thread that
// started it, which runs every queue. The singletons bound to a queue call
// CheckRunsOn at their public entries: in a debug build a call from another
// thread ends the process with a message naming the entry and the queue, so
// a test fails at the wrong call instead of racing.
//
// Tests that want no threads start the pool hand-pumped
// (StartAllHandPumpedForTesting) and run each queue on the test's thread
// with RunPendingTasksForTesting.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/thread/thread.h"

struct ThreadTask {
  std::string key;
  std::function<void()> task;
};

enum class ThreadSlot : int { UI = 0, IO = 1, Disk = 2, Scan = 3, Data = 4, Recv = 5 };
inline constexpr int kThreadSlotCount = 6;

// Names the calling thread as a debugger and the system tools show it.
void SetThreadName(const std::string& name);

namespace Threading {

class Base {
 public:
  Base() = default;
  virtual ~Base();
  Base(const Base&) = delete;
  Base& operator=(const Base&) = delete;

  // The worker loop (slots 1-5) or the batch drain (slot 0).
  virtual void Run();
  virtual std::string Name() const = 0;

  void PostTask(std::function<void()> task, const std::string& key);
  void PostTaskFront(std::function<void()> task, const std::string& key);
  void Start();
  // Sets the stop flag and wakes the worker with an empty task.
  void Stop();
  // Waits for the worker to end; from the worker itself it throws the
  // standard resource_deadlock_would_occur error.
  void Join();

  // Hand-pumped use: runs the queued tasks on the calling thread until the
  // queue is empty (or stopped); returns how many ran.
  int RunPendingTasksForTesting();

  // From now on the calling thread is the one that runs this queue.
  void BindToCurrentThread() { runner_.store(std::this_thread::get_id()); }
  bool RunsOnCurrentThread() const { return runner_.load() == std::this_thread::get_id(); }

 protected:
  void Post(std::function<void()> task, const std::string& key, bool front);

  std::condition_variable wake_up_;
  std::mutex lock_;
  std::list<ThreadTask> tasks_;
  vq::platform::Thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<std::thread::id> runner_{};
};

class UI : public Base {
 public:
  static constexpr int kDefaultBatchSize = 50;

  void Run() override;
  std::string Name() const override { return "UI Thread"; }
  // Batch sizes below 1 are taken as 1, so a drain always makes progress.
  void SetBatchSize(int size) { batch_size_ = size < 1 ? 1 : size; }

  // Called on the UI thread after each batch.
  void SetBatchEndHookForTesting(std::function<void(int ran_in_batch)> hook) { batch_end_hook_ = std::move(hook); }

 private:
  int batch_size_ = kDefaultBatchSize;
  std::function<void(int)> batch_end_hook_;
};

class IO : public Base {
 public:
  std::string Name() const override { return "IO Thread"; }
};
class Disk : public Base {
 public:
  std::string Name() const override { return "DISK Thread"; }
};
class Scan : public Base {
 public:
  std::string Name() const override { return "SCAN Thread"; }
};
class Data : public Base {
 public:
  std::string Name() const override { return "DATA Thread"; }
};
class Recv : public Base {
 public:
  std::string Name() const override { return "RECV Thread"; }
};

}  // namespace Threading

class ThreadPool {
 public:
  static ThreadPool& GetInstance();

  // Creates queues 1-5 and then 0, and starts threads 1-5 in order.
  static void StartAll();
  // The same without starting any thread (tests).
  static void StartAllHandPumpedForTesting();
  // Stops 1-5, joins 1-5, then releases 1-5 and last 0.
  static void StopAll();

  // The key is passed on to the queue for both kinds of post.
  static void PostTask(int slot, std::function<void()> task, const std::string& key = {});
  static void PostTask(ThreadSlot slot, std::function<void()> task, const std::string& key = {});
  static void PostTaskFront(int slot, std::function<void()> task, const std::string& key = {});
  static void PostTaskFront(ThreadSlot slot, std::function<void()> task, const std::string& key = {});
  // UI thread: drains queue 0 with the given batch size.
  static void RunUiTasks(int batch_size);
  // A copy of the slot's queue pointer (null when the slot is empty or out
  // of range); the queue stays alive while the copy is held.
  static std::shared_ptr<Threading::Base> Get(int slot);
  // The calling thread runs the slot's tasks (see the top of this file);
  // false when the pool does not hold the slot.
  static bool RunsOn(ThreadSlot slot);
  static int RunPendingTasksForTesting(ThreadSlot slot);

 private:
  static void Create(bool start_threads);

  std::mutex slots_lock_;  // guards the pointers, never held while posting
  std::array<std::shared_ptr<Threading::Base>, kThreadSlotCount> slots_;
};

// Debug builds: ends the process, naming `entry` and the queue, when the pool
// holds `slot` and the calling thread does not run it. Release builds: nothing.
void FailUnlessRunsOn(ThreadSlot slot, const char* entry);
inline void CheckRunsOn([[maybe_unused]] ThreadSlot slot, [[maybe_unused]] const char* entry) {
#ifndef NDEBUG
  FailUnlessRunsOn(slot, entry);
#endif
}

// The message loop's idle handler: drains queue 0 and asks for no further
// idle calls until the next message.
class VaultiqMainIdle {
 public:
  bool OnIdle();
};
