// The HTTP worker pool of the account service's page windows: tasks are kept
// under numeric ids, a fixed pool of threads performs a copy of each task,
// and the finished task goes back to its observer on the thread that owns
// the worker's message-only window.
//
// Threads: Init and Uninit on the owner thread (the service's main thread,
// which pumps messages); AddTask and RemoveTask on window threads (the owner
// thread in practice); Perform on pool threads, never under the registry
// lock; OnHttpTaskDone on the owner thread, inside its message loop. Only
// the clone is touched by a pool thread, so the registered task may be read
// or removed while the transfer runs.
//
// Ids are consecutive from 1 for the life of the object. A task removed
// before its packet is taken is never performed; a result whose task has
// gone, or whose observer's liveness token has gone, is dropped silently
// (the task destroyed).
#pragma once

#include <memory>
#include <string>

#include "http/completion_pool.h"
#include "platform/window/win_types.h"
#include "yybase/base/hresult.h"

namespace httpworker {

using YY::Base::HRESULT;

// The liveness token an observer holds in shared ownership; tasks keep a
// weak reference to it.
class weak {};

class http_task;

class http_event {
 public:
  // The observer now owns the task.
  virtual void OnHttpTaskDone(int task_id, int result, std::unique_ptr<http_task> task) = 0;

 protected:
  ~http_event() = default;
};

class http_task {
 public:
  virtual ~http_task() = default;
  // A new task with the same request settings and observer references.
  virtual std::unique_ptr<http_task> Clone() const = 0;
  virtual void SetUrl(const std::string& url) = 0;
  virtual std::string GetEffectiveUrl() const = 0;
  virtual void SetConnectTimeoutMs(long ms) = 0;
  virtual void SetTimeoutMs(long ms) = 0;
  virtual void SetPostData(const std::string& body) = 0;
  virtual void SetResolve(const std::string& entry) = 0;
  virtual void AddHeader(const std::string& line) = 0;
  virtual long GetResponseCode() const = 0;
  virtual std::string TakeResponseBody() = 0;
  // Runs the transfer; 0 is success.
  virtual int Perform() = 0;

  void SetObserver(std::weak_ptr<weak> token, http_event* observer) {
    token_ = std::move(token);
    observer_ = observer;
  }
  // The observer while its token lives, else null.
  http_event* LiveObserver() const { return token_.lock() && observer_ ? observer_ : nullptr; }

 protected:
  void CopyObserverTo(http_task* other) const { other->SetObserver(token_, observer_); }

 private:
  std::weak_ptr<weak> token_;
  http_event* observer_ = nullptr;
};

class worker {
 public:
  static constexpr uint32_t kTaskDoneMessage = 0x401;
  static constexpr uint32_t kQueryMessage = 0x402;
  static constexpr HRESULT kAlreadyExists = YY::Base::HRESULT_FROM_WIN32(YY::Base::ERROR_ALREADY_INITIALIZED);

  // The process-wide worker, created on first use.
  static worker& GetInstance();

  explicit worker(CompletionPool::Waits waits = {});
  ~worker();  // Uninit
  worker(const worker&) = delete;
  worker& operator=(const worker&) = delete;

  // Creates the message-only window on the calling thread.
  HRESULT Init();
  // Takes the task; its id (>= 1), or 0 when the task is null or the pool
  // cannot be started (the task is then destroyed).
  int AddTask(std::unique_ptr<http_task> task);
  // Forgets a task: it is not performed unless it already runs, and its
  // result is dropped. False for an unknown id.
  bool RemoveTask(int task_id);
  // Destroys the window and shuts the pool down.
  void Uninit();

  vq::win::Hwnd window() const;

 private:
  struct Core;
  static vq::win::LResult WindowProc(vq::win::Hwnd hwnd, uint32_t message, vq::win::WParam wparam,
                                     vq::win::LParam lparam);
  std::shared_ptr<Core> core_;
  CompletionPool pool_;
};

}  // namespace httpworker
