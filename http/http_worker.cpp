#include "http/http_worker.h"

#include <map>
#include <mutex>
#include <utility>

#include "platform/window/errors.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"

namespace httpworker {

namespace win = vq::win;

namespace {

// Our own class stands in for the system's "Message" class whose procedure
// the worker replaced.
constexpr const char16_t* kWindowClass = u"httpworker::worker";

}  // namespace

// What pool threads and the window share with the worker; it lives as long
// as any of them.
struct worker::Core {
  std::mutex mu;
  std::map<int, std::unique_ptr<http_task>> registry;
  int last_id = 0;
  win::Hwnd window;  // written on the owner thread, read by pool threads under mu

  void Run(int id) {
    std::unique_ptr<http_task> clone;
    win::Hwnd target;
    {
      std::lock_guard lock(mu);
      auto it = registry.find(id);
      if (it == registry.end())
        return;
      clone = it->second->Clone();
      target = window;
    }
    const int result = clone ? clone->Perform() : -1;
    {
      std::unique_ptr<http_task> replaced;
      std::lock_guard lock(mu);
      auto it = registry.find(id);
      if (it != registry.end() && clone) {
        replaced = std::move(it->second);
        it->second = std::move(clone);
      }
    }
    // Whatever was replaced or not stored is gone before the owner hears.
    clone.reset();
    win::post_message(target, kTaskDoneMessage, static_cast<win::WParam>(id), result);
  }

  void Deliver(int id, int result) {
    std::unique_ptr<http_task> task;
    {
      std::lock_guard lock(mu);
      auto it = registry.find(id);
      if (it == registry.end())
        return;
      task = std::move(it->second);
      registry.erase(it);
    }
    if (http_event* observer = task->LiveObserver())
      observer->OnHttpTaskDone(id, result, std::move(task));
  }
};

// The window's user data points at the core, which outlives the window.
win::LResult worker::WindowProc(win::Hwnd hwnd, uint32_t message, win::WParam wparam, win::LParam lparam) {
  if (message == worker::kTaskDoneMessage) {
    if (auto* core = reinterpret_cast<worker::Core*>(win::get_window_long_ptr(hwnd, win::GWL_USERDATA)))
      core->Deliver(static_cast<int>(wparam), static_cast<int>(lparam));
    return 0;
  }
  if (message == worker::kQueryMessage)
    return 0;
  return win::def_window_proc(hwnd, message, wparam, lparam);
}

worker& worker::GetInstance() {
  static worker* instance = new worker();  // lives until the process ends
  return *instance;
}

worker::worker(CompletionPool::Waits waits)
    : core_(std::make_shared<Core>()),
      pool_([core = core_](uintptr_t key) { core->Run(static_cast<int>(key)); }, waits) {}

worker::~worker() { Uninit(); }

HRESULT worker::Init() {
  std::lock_guard lock(core_->mu);
  if (core_->window)
    return kAlreadyExists;
  static std::once_flag registered;
  std::call_once(registered, [] { win::register_class(win::WndClass{0, &WindowProc, {}, kWindowClass}); });
  win::Hwnd window = win::create_window_ex(0, kWindowClass, u"", 0, 0, 0, 0, 0, win::HWND_MESSAGE, 0, nullptr);
  if (!window) {
    const uint32_t error = win::get_last_error();
    return error ? YY::Base::HRESULT_FROM_WIN32(error) : YY::Base::E_FAIL;
  }
  win::set_window_long_ptr(window, win::GWL_USERDATA, reinterpret_cast<intptr_t>(core_.get()));
  core_->window = window;
  return YY::Base::S_OK;
}

int worker::AddTask(std::unique_ptr<http_task> task) {
  if (!task)
    return 0;
  if (!pool_.started() && !pool_.Start(CompletionPool::DefaultThreadCount(CompletionPool::ProcessorCount())))
    return 0;
  int id;
  std::unique_ptr<http_task> replaced;
  {
    std::lock_guard lock(core_->mu);
    id = ++core_->last_id;
    replaced = std::exchange(core_->registry[id], std::move(task));
  }
  pool_.Post(static_cast<uintptr_t>(id));
  return id;
}

bool worker::RemoveTask(int task_id) {
  std::unique_ptr<http_task> removed;
  std::lock_guard lock(core_->mu);
  auto it = core_->registry.find(task_id);
  if (it == core_->registry.end())
    return false;
  removed = std::move(it->second);
  core_->registry.erase(it);
  return true;
}

void worker::Uninit() {
  win::Hwnd window;
  {
    std::lock_guard lock(core_->mu);
    window = std::exchange(core_->window, win::Hwnd{});
  }
  if (window) {
    win::set_window_long_ptr(window, win::GWL_USERDATA, 0);
    win::destroy_window(window);
  }
  pool_.Shutdown();
}

win::Hwnd worker::window() const {
  std::lock_guard lock(core_->mu);
  return core_->window;
}

}  // namespace httpworker
