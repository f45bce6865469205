// The thread-pool downloader: URLs are downloaded on a pool of threads, into
// a file or into memory, and progress and completion reach an event sink on
// the thread that created the downloader, through its hidden message-only
// window.
//
// Threads: GetInstance creates the object on the thread whose messages will
// deliver results; that thread must pump messages and call
// ShutdownHttpDownloader. AddTask may be called from any thread. Transfers
// run on pool threads; every sink call runs on the window's thread, in
// posting order per task, while the task-map lock is held (a recursive lock:
// a sink may queue new downloads). A sink call comes once per completion and
// for each progress report (at most every 100 ms per transfer), never for a
// task that has been removed.
//
// Success: a file download succeeds when the transfer completed (result 0)
// and so left the file in place; a memory download when the transfer
// completed with a body that is not empty (an empty one reports success 0
// and no data). The HTTP status is the sink's to judge.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "http/completion_pool.h"
#include "http/easy_curl.h"
#include "platform/thread/event.h"
#include "platform/window/win_types.h"

using EasyCurl::CHttpRequest;
using EasyCurl::CHttpResponse;

// The event sink; reference-counted. Each event's result is ignored.
class IECHttpDownloadEvent {
 public:
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
  virtual int OnDownloadProgress(int task_id, CHttpRequest* request, CHttpResponse* response,
                                 const char16_t* target_path, int user_value, uint64_t total, uint64_t done,
                                 uint32_t delta) = 0;
  virtual int OnDownloadFileComplete(int task_id, int success, CHttpRequest* request, CHttpResponse* response,
                                     const char16_t* target_path, int user_value) = 0;
  virtual int OnDownloadDataComplete(int task_id, int success, CHttpRequest* request, CHttpResponse* response,
                                     const char* data, uint32_t size, int user_value) = 0;

 protected:
  ~IECHttpDownloadEvent() = default;
};

// The sink for a client class T: forwards each event to a member function of
// one T; an event without a function (or without a T) answers -1.
template <typename T, typename Interface = IECHttpDownloadEvent>
class CECHttpDownloadEvent final : public Interface {
 public:
  using ProgressFn = int (T::*)(int, CHttpRequest*, CHttpResponse*, const char16_t*, int, uint64_t, uint64_t, uint32_t);
  using FileFn = int (T::*)(int, int, CHttpRequest*, CHttpResponse*, const char16_t*, int);
  using DataFn = int (T::*)(int, int, CHttpRequest*, CHttpResponse*, const char*, uint32_t, int);

  CECHttpDownloadEvent(T* owner, ProgressFn progress, FileFn file, DataFn data)
      : owner_(owner), progress_(progress), file_(file), data_(data) {}

  uint32_t AddRef() override { return ++references_; }
  uint32_t Release() override {
    const uint32_t left = --references_;
    if (left == 0)
      delete this;
    return left;
  }
  // Cuts the forwarding: later events answer -1.
  void Detach() {
    owner_ = nullptr;
    progress_ = nullptr;
    file_ = nullptr;
    data_ = nullptr;
  }

  int OnDownloadProgress(int id, CHttpRequest* request, CHttpResponse* response, const char16_t* path, int value,
                         uint64_t total, uint64_t done, uint32_t delta) override {
    return owner_ && progress_ ? (owner_->*progress_)(id, request, response, path, value, total, done, delta) : -1;
  }
  int OnDownloadFileComplete(int id, int success, CHttpRequest* request, CHttpResponse* response, const char16_t* path,
                             int value) override {
    return owner_ && file_ ? (owner_->*file_)(id, success, request, response, path, value) : -1;
  }
  int OnDownloadDataComplete(int id, int success, CHttpRequest* request, CHttpResponse* response, const char* data,
                             uint32_t size, int value) override {
    return owner_ && data_ ? (owner_->*data_)(id, success, request, response, data, size, value) : -1;
  }

 private:
  ~CECHttpDownloadEvent() = default;
  std::atomic<uint32_t> references_{1};
  T* owner_;
  ProgressFn progress_;
  FileFn file_;
  DataFn data_;
};

// Owns one sink object; on destruction it cuts the forwarding before letting
// go, so calls that arrive later do nothing.
template <typename T>
class CECHttpDownloadEventPtr {
 public:
  using Event = CECHttpDownloadEvent<T>;
  CECHttpDownloadEventPtr(T* owner, typename Event::ProgressFn progress, typename Event::FileFn file,
                          typename Event::DataFn data)
      : event_(new Event(owner, progress, file, data)) {}
  ~CECHttpDownloadEventPtr() {
    event_->Detach();
    event_->Release();
  }
  CECHttpDownloadEventPtr(const CECHttpDownloadEventPtr&) = delete;
  CECHttpDownloadEventPtr& operator=(const CECHttpDownloadEventPtr&) = delete;
  Event* get() const { return event_; }

 private:
  Event* event_;
};

struct DownloadTask {
  enum State { kQueued = 2, kRunning = 3, kFinished = 7, kFailed = 8 };
  int state = kQueued;
  std::shared_ptr<CHttpRequest> request;
  std::shared_ptr<CHttpResponse> response;
  std::u16string target_path;  // empty: into memory
  std::vector<uint8_t> data;
  IECHttpDownloadEvent* sink = nullptr;  // holds a reference
  int user_value = 0;
  std::shared_ptr<vq::platform::ManualResetEvent> done_event;
  uint64_t done_at_last_report = 0;
};

// The progress record posted with kProgressMessage; the window thread frees
// it.
struct DownloadProgressRecord {
  uint64_t delta;
  uint64_t done;
  uint64_t total;
};

class CECHttpDownloader;

template <typename T>
class HttpMsgCallbackSink;

template <>
class HttpMsgCallbackSink<CECHttpDownloader> {
 public:
  static constexpr uint32_t kResultMessage = 1351;
  static constexpr uint32_t kProgressMessage = 1352;

  // Creates the object on first call, on the calling thread.
  static HttpMsgCallbackSink& GetInstance();

  // The process-wide object is made by GetInstance; tests make their own.
  explicit HttpMsgCallbackSink(CompletionPool::Waits waits = {});
  ~HttpMsgCallbackSink();
  HttpMsgCallbackSink(const HttpMsgCallbackSink&) = delete;
  HttpMsgCallbackSink& operator=(const HttpMsgCallbackSink&) = delete;

  // Queues one download; its id (>= 1), or 0 when the request is null or
  // the pool does not run. `done_event`, when given, is reset now and set
  // when the transfer has ended (before the sink hears of it).
  int AddTask(std::shared_ptr<CHttpRequest> request, const std::u16string& target_path, IECHttpDownloadEvent* sink,
              int user_value, std::shared_ptr<vq::platform::ManualResetEvent> done_event = nullptr);

  vq::win::Hwnd window() const;
  // Tasks queued, running or waiting for their completion to be handled.
  size_t TaskCount() const;

 private:
  struct Core;
  static vq::win::LResult WindowProc(vq::win::Hwnd hwnd, uint32_t message, vq::win::WParam wparam,
                                     vq::win::LParam lparam);
  std::shared_ptr<Core> core_;
  CompletionPool pool_;
};

// Destroys the process-wide object: the pool is shut down, the tasks are
// dropped (their sinks released, never called) and the window destroyed.
void ShutdownHttpDownloader();
