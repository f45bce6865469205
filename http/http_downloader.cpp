#include "http/http_downloader.h"

#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"

namespace win = vq::win;

namespace {

constexpr const char16_t* kWindowClass = u"HttpMsgCallbackSinkDelegateWnd";

// A task with the progress records waiting for the window thread. Records
// stay with their task (and go with it), so none is lost when the window
// or the object goes first.
struct TaskEntry {
  DownloadTask task;
  std::deque<DownloadProgressRecord> progress;
};

}  // namespace

struct HttpMsgCallbackSink<CECHttpDownloader>::Core {
  std::recursive_mutex mu;
  std::map<int, std::unique_ptr<TaskEntry>> tasks;
  int last_id = 0;
  win::Hwnd window;

  struct ProgressBinding {
    Core* core;
    int id;
  };

  static void OnProgress(CEasyCurl* curl, void* data) {
    auto* binding = static_cast<ProgressBinding*>(data);
    Core* core = binding->core;
    std::lock_guard lock(core->mu);
    auto it = core->tasks.find(binding->id);
    if (it == core->tasks.end())
      return;
    DownloadTask& task = it->second->task;
    const uint64_t done = curl->DoneBytes();
    const uint64_t delta = done >= task.done_at_last_report ? done - task.done_at_last_report : done;
    it->second->progress.push_back({delta, done, curl->TotalBytes()});
    task.done_at_last_report = done;
    win::post_message(core->window, kProgressMessage, 0, binding->id);
  }

  // On a pool thread; the pool's handler keeps the core alive meanwhile.
  void Run(int id) {
    std::shared_ptr<CHttpRequest> request;
    std::u16string path;
    std::shared_ptr<vq::platform::ManualResetEvent> done_event;
    {
      std::lock_guard lock(mu);
      auto it = tasks.find(id);
      if (it == tasks.end())
        return;
      DownloadTask& task = it->second->task;
      task.state = DownloadTask::kRunning;
      request = task.request;
      path = task.target_path;
      done_event = task.done_event;
    }
    ProgressBinding binding{this, id};
    request->Curl().SetProgressCallback(0, &OnProgress, &binding);
    std::shared_ptr<CHttpResponse> response;
    const bool performed = YY::Base::SUCCEEDED(request->Perform(&response, path, true)) && response &&
                           request->IsValid() && request->Curl().LastResult() == 0;
    std::vector<uint8_t> data;
    if (performed && path.empty())
      data = request->Curl().TakeBody();
    const bool success = performed && (!path.empty() || !data.empty());
    win::Hwnd target;
    {
      std::lock_guard lock(mu);
      request->Curl().SetProgressCallback(0, nullptr, nullptr);
      target = window;
      if (auto it = tasks.find(id); it != tasks.end()) {
        DownloadTask& task = it->second->task;
        task.response = std::move(response);
        task.data = std::move(data);
        task.state = success ? DownloadTask::kFinished : DownloadTask::kFailed;
      }
    }
    if (done_event)
      done_event->set();
    win::post_message(target, kResultMessage, success ? 1 : 0, id);
  }

  void OnResult(bool success, int id) {
    IECHttpDownloadEvent* sink = nullptr;
    {
      std::lock_guard lock(mu);
      auto it = tasks.find(id);
      if (it == tasks.end())
        return;
      DownloadTask& task = it->second->task;
      if (task.target_path.empty()) {
        const bool has_data = success && !task.data.empty();
        task.sink->OnDownloadDataComplete(id, success, task.request.get(), task.response.get(),
                                          has_data ? reinterpret_cast<const char*>(task.data.data()) : nullptr,
                                          has_data ? static_cast<uint32_t>(task.data.size()) : 0, task.user_value);
      } else {
        task.sink->OnDownloadFileComplete(id, success, task.request.get(), task.response.get(),
                                          task.target_path.c_str(), task.user_value);
      }
      // The sink may have queued or finished other tasks meanwhile.
      it = tasks.find(id);
      if (it == tasks.end())
        return;
      sink = it->second->task.sink;
      tasks.erase(it);
    }
    sink->Release();
  }

  void OnProgressMessage(int id) {
    std::lock_guard lock(mu);
    auto it = tasks.find(id);
    if (it == tasks.end() || it->second->progress.empty())
      return;
    const DownloadProgressRecord record = it->second->progress.front();
    it->second->progress.pop_front();
    const DownloadTask& task = it->second->task;
    task.sink->OnDownloadProgress(id, task.request.get(), task.response.get(), task.target_path.c_str(),
                                  task.user_value, record.total, record.done, static_cast<uint32_t>(record.delta));
  }
};

win::LResult HttpMsgCallbackSink<CECHttpDownloader>::WindowProc(win::Hwnd hwnd, uint32_t message, win::WParam wparam,
                                                                win::LParam lparam) {
  auto* core = reinterpret_cast<Core*>(win::get_window_long_ptr(hwnd, win::GWL_USERDATA));
  if (message == kResultMessage) {
    if (core)
      core->OnResult(wparam != 0, static_cast<int>(lparam));
    return 0;
  }
  if (message == kProgressMessage) {
    if (core)
      core->OnProgressMessage(static_cast<int>(lparam));
    return 0;
  }
  return win::def_window_proc(hwnd, message, wparam, lparam);
}

HttpMsgCallbackSink<CECHttpDownloader>::HttpMsgCallbackSink(CompletionPool::Waits waits)
    : core_(std::make_shared<Core>()),
      pool_([core = core_](uintptr_t key) { core->Run(static_cast<int>(key)); }, waits) {
  static std::once_flag registered;
  std::call_once(registered, [] { win::register_class(win::WndClass{0, &WindowProc, {}, kWindowClass}); });
  core_->window = win::create_window_ex(0, kWindowClass, u"", 0, 0, 0, 0, 0, win::HWND_MESSAGE, 0, nullptr);
  if (core_->window)
    win::set_window_long_ptr(core_->window, win::GWL_USERDATA, reinterpret_cast<intptr_t>(core_.get()));
  pool_.Start(CompletionPool::DefaultThreadCount(CompletionPool::ProcessorCount()));
}

HttpMsgCallbackSink<CECHttpDownloader>::~HttpMsgCallbackSink() {
  pool_.Shutdown();
  std::map<int, std::unique_ptr<TaskEntry>> dropped;
  win::Hwnd window;
  {
    std::lock_guard lock(core_->mu);
    dropped.swap(core_->tasks);
    window = std::exchange(core_->window, win::Hwnd{});
  }
  for (auto& [id, entry] : dropped)
    entry->task.sink->Release();
  if (!window)
    return;
  win::set_window_long_ptr(window, win::GWL_USERDATA, 0);
  if (win::get_window_thread_id(window) == win::get_current_thread_id())
    win::destroy_window(window);
  else
    win::post_message(window, win::WM_CLOSE, 0, 0);
}

int HttpMsgCallbackSink<CECHttpDownloader>::AddTask(std::shared_ptr<CHttpRequest> request,
                                                    const std::u16string& target_path, IECHttpDownloadEvent* sink,
                                                    int user_value,
                                                    std::shared_ptr<vq::platform::ManualResetEvent> done_event) {
  if (!request || !sink)
    return 0;
  auto entry = std::make_unique<TaskEntry>();
  entry->task.request = std::move(request);
  entry->task.target_path = target_path;
  entry->task.sink = sink;
  entry->task.user_value = user_value;
  entry->task.done_event = std::move(done_event);
  if (entry->task.done_event)
    entry->task.done_event->reset();
  sink->AddRef();
  int id;
  {
    std::lock_guard lock(core_->mu);
    id = ++core_->last_id;
    core_->tasks[id] = std::move(entry);
  }
  if (!pool_.Post(static_cast<uintptr_t>(id))) {
    std::lock_guard lock(core_->mu);
    core_->tasks.erase(id);
    sink->Release();
    return 0;
  }
  return id;
}

win::Hwnd HttpMsgCallbackSink<CECHttpDownloader>::window() const {
  std::lock_guard lock(core_->mu);
  return core_->window;
}

size_t HttpMsgCallbackSink<CECHttpDownloader>::TaskCount() const {
  std::lock_guard lock(core_->mu);
  return core_->tasks.size();
}

namespace {

std::mutex instance_mu;
std::unique_ptr<HttpMsgCallbackSink<CECHttpDownloader>> instance;

}  // namespace

HttpMsgCallbackSink<CECHttpDownloader>& HttpMsgCallbackSink<CECHttpDownloader>::GetInstance() {
  std::lock_guard lock(instance_mu);
  if (!instance)
    instance = std::make_unique<HttpMsgCallbackSink<CECHttpDownloader>>();
  return *instance;
}

void ShutdownHttpDownloader() {
  std::unique_ptr<HttpMsgCallbackSink<CECHttpDownloader>> doomed;
  {
    std::lock_guard lock(instance_mu);
    doomed = std::move(instance);
  }
}
