#include "officeviewer/office_window.h"

#include <algorithm>
#include <new>

#include "officeviewer/plugin_module.h"
#include "officeviewer/preview_worker.h"
#include "platform/window/cursors.h"
#include "platform/window/input.h"
#include "platform/window/message_queue.h"
#include "platform/window/paint.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"

namespace vq::office {

namespace {

using namespace vq::win;

// One wheel notch (120) scrolls this far; an arrow key the same.
constexpr int64_t kLineStep = 48;

// The class lives as long as the library is loaded: its procedure is the
// library's code, so it must be gone before the library is.
class ClassRegistration {
 public:
  explicit ClassRegistration(WndProc procedure) {
    registered_ = register_class(
        WndClass{CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, procedure, load_cursor(IDC_ARROW), kOfficeWindowClass});
  }
  ~ClassRegistration() {
    if (registered_)
      unregister_class(kOfficeWindowClass);
  }
  ClassRegistration(const ClassRegistration&) = delete;
  ClassRegistration& operator=(const ClassRegistration&) = delete;

 private:
  bool registered_ = false;
};

}  // namespace

std::unique_ptr<OfficeWindow> OfficeWindow::Make() {
  std::unique_ptr<OfficeWindow> window(new (std::nothrow) OfficeWindow());
  if (!window)
    return nullptr;
  try {
    window->job_ = std::make_shared<PreviewJob>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (!start_worker_thread([job = window->job_] { run_preview_worker(job); }))
    return nullptr;
  return window;
}

OfficeWindow::~OfficeWindow() {
  if (!job_)
    return;
  std::lock_guard lock(job_->lock);
  job_->quit = true;
  job_->signalled = true;
  job_->event.notify_all();
}

Hwnd OfficeWindow::Create(Hwnd parent, const Rect& rect, const std::u16string& path, const StreamRef& stream,
                          const std::u16string& extension, uint64_t token, uint32_t message) {
  if (!parent || extension.empty() || (path.empty() && !stream))
    return Hwnd{};
  static ClassRegistration registration(&OfficeWindow::procedure);
  const Hwnd hwnd = create_window_ex(0, kOfficeWindowClass, u"", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                     rect.left, rect.top, rect.width(), rect.height(), parent, 0, this);
  if (!hwnd)
    return Hwnd{};
  owns_itself_ = true;
  path_ = path;
  extension_ = extension;
  token_ = token;
  message_ = message;
  stream_ = stream;
  {
    std::lock_guard lock(job_->lock);
    job_->token = token;
    job_->message = message;
    job_->target = hwnd;
    job_->previewer = parent;
    job_->path = path;
    job_->extension = extension;
    job_->stream = stream;
    job_->signalled = true;
    job_->event.notify_all();
  }
  show_window(hwnd, SW_HIDE);
  return hwnd;
}

LResult OfficeWindow::procedure(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam) {
  // Message parameters and window data carry pointers as integers.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CreateStruct*>(lparam);  // NOLINT(performance-no-int-to-ptr)
    auto* self = static_cast<OfficeWindow*>(create->create_params);
    self->hwnd_ = hwnd;
    set_window_long_ptr(hwnd, GWL_USERDATA, reinterpret_cast<intptr_t>(self));
  }
  auto* self =
      reinterpret_cast<OfficeWindow*>(get_window_long_ptr(hwnd, GWL_USERDATA));  // NOLINT(performance-no-int-to-ptr)
  if (self == nullptr)
    return def_window_proc(hwnd, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    set_window_long_ptr(hwnd, GWL_USERDATA, 0);
    // A window that failed while being made leaves the object to Create's caller.
    if (self->owns_itself_)
      delete self;
    return 0;
  }
  return self->handle(message, wparam, lparam);
}

LResult OfficeWindow::handle(uint32_t message, WParam wparam, LParam lparam) {
  switch (message) {
    case WM_CREATE:
    case WM_TIMER: return 0;
    case WM_DESTROY: on_destroy(); return 0;
    case WM_SIZE: on_size(); return 0;
    case WM_PAINT: on_paint(); return 0;
    case kShowPreviewMessage: show_window(hwnd_, SW_SHOWNA); return 0;
    case WM_LBUTTONDOWN: set_focus(hwnd_); return 0;
    case WM_MOUSEWHEEL: scroll(-int64_t{get_wheel_delta_wparam(wparam)} * kLineStep / 120); return 0;
    case WM_KEYDOWN: on_key(static_cast<uint32_t>(wparam)); return 0;
    default: return def_window_proc(hwnd_, message, wparam, lparam);
  }
}

void OfficeWindow::on_destroy() {
  std::lock_guard lock(job_->lock);
  if (job_->worker_thread != 0 && job_->running)
    post_thread_message(job_->worker_thread, WM_QUIT, token_word(job_->token), 0);
  // The final notification still reaches the parent this window has now.
  if (const Hwnd parent = get_parent(hwnd_))
    job_->previewer = parent;
  job_->target = Hwnd{};
  job_->token = 0;
  if (job_->conversion)
    job_->conversion->end();
}

void OfficeWindow::on_size() {
  Rect client;
  get_client_rect(hwnd_, &client);
  job_->canvas->set_view(client.width(), client.height());
  post_to_running_worker(WM_SIZE);
}

void OfficeWindow::on_paint() {
  PaintStruct ps;
  begin_paint(hwnd_, &ps);
  Rect client;
  get_client_rect(hwnd_, &client);
  job_->canvas->paint(frame_, client.width(), client.height());
  present_frame(
      hwnd_,
      FrameView{reinterpret_cast<const uint8_t*>(frame_.data()), client.width(), client.height(), client.width() * 4},
      client);
  end_paint(hwnd_, &ps);
}

void OfficeWindow::on_key(uint32_t key) {
  const int64_t page = std::max<int64_t>(job_->canvas->view_height() - kLineStep, kLineStep);
  switch (key) {
    case VK_UP: scroll(-kLineStep); break;
    case VK_DOWN: scroll(kLineStep); break;
    case VK_PRIOR: scroll(-page); break;
    case VK_NEXT:
    case VK_SPACE: scroll(page); break;
    case VK_HOME: scroll_to_edge(false); break;
    case VK_END: scroll_to_edge(true); break;
    default: break;
  }
}

void OfficeWindow::scroll(int64_t dy) {
  if (!job_->canvas->scroll_by(dy))
    return;
  invalidate_rect(hwnd_, nullptr, false);
  post_to_running_worker(kRenderPagesMessage);
}

void OfficeWindow::scroll_to_edge(bool bottom) {
  if (!job_->canvas->scroll_to_edge(bottom))
    return;
  invalidate_rect(hwnd_, nullptr, false);
  post_to_running_worker(kRenderPagesMessage);
}

void OfficeWindow::post_to_running_worker(uint32_t message) {
  std::lock_guard lock(job_->lock);
  if (job_->worker_thread != 0 && job_->running)
    post_thread_message(job_->worker_thread, message, token_word(job_->token), 0);
}

}  // namespace vq::office
