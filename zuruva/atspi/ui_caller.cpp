#include "zuruva/atspi/ui_caller.h"

#include <future>
#include <memory>
#include <optional>

#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"

namespace zuruva::atspi {
namespace {

using namespace vq::win;

constexpr const char16_t* kClassName = u"ZURUVA_ATSPI_CLASS";
constexpr uint32_t kRunTask = WM_APP + 0x2A7;
constexpr uint32_t kFinished = WM_APP + 0x2A8;

struct Task {
  std::function<void()> fn;
  std::promise<void>* done = nullptr;  // null for a posted action
};

LResult TaskProc(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam) {
  if (message == kFinished) {
    reinterpret_cast<std::atomic<bool>*>(get_window_long_ptr(hwnd, GWL_USERDATA))->store(true);
    return 0;
  }
  if (message != kRunTask)
    return def_window_proc(hwnd, message, wparam, lparam);
  auto* task = reinterpret_cast<Task*>(lparam);
  task->fn();
  if (task->done != nullptr)
    task->done->set_value();
  else
    delete task;
  return 0;
}

}  // namespace

bool UiCaller::Open() {
  WndClass wc;
  wc.proc = &TaskProc;
  wc.class_name = kClassName;
  register_class(wc);  // already there after an earlier bridge: reused
  closing_ = false;
  finished_ = false;
  hwnd_ = create_window_ex(0, kClassName, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, nullptr);
  if (!hwnd_)
    return false;
  set_window_long_ptr(hwnd_, GWL_USERDATA, reinterpret_cast<intptr_t>(&finished_));
  return true;
}

void UiCaller::CloseAfterFinish() {
  if (!hwnd_)
    return;
  // A quit met meanwhile is kept for the caller's own loop: leaving early
  // would drop a question the GLib thread waits for.
  std::optional<int32_t> quit;
  Msg msg;
  while (!finished_) {
    const int32_t got = get_message(&msg, hwnd_, 0, 0);
    if (got < 0)
      break;
    if (got == 0)
      quit = static_cast<int32_t>(msg.wparam);
    else
      dispatch_message(&msg);
  }
  if (quit)
    post_quit_message(*quit);
  destroy_window(hwnd_);
  hwnd_ = Hwnd{};
}

bool UiCaller::Call(const std::function<void()>& fn) {
  if (closing_)
    return false;
  std::promise<void> done;
  Task task{fn, &done};
  if (!post_message(hwnd_, kRunTask, 0, reinterpret_cast<LParam>(&task)))
    return false;
  done.get_future().wait();
  return true;
}

bool UiCaller::Post(std::function<void()> fn) {
  if (closing_)
    return false;
  auto task = std::make_unique<Task>(Task{std::move(fn), nullptr});
  if (!post_message(hwnd_, kRunTask, 0, reinterpret_cast<LParam>(task.get())))
    return false;
  (void)task.release();  // the window's handler deletes it once run
  return true;
}

void UiCaller::Finish() { post_message(hwnd_, kFinished, 0, 0); }

}  // namespace zuruva::atspi
