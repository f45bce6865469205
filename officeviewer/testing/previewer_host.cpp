#include "officeviewer/testing/previewer_host.h"

#include <algorithm>
#include <cstring>

#include "platform/window/cursors.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_timer.h"

namespace vq::office::testing {

namespace {

constexpr char16_t kPreviewerClass[] = u"PreviewerWindow";

}  // namespace

std::optional<LoadedPlugin> LoadedPlugin::load(std::string* error) {
  auto module = std::make_shared<platform::Module>(platform::Module::load("OfficeViewer.dll"));
  if (!module->loaded()) {
    *error = module->error();
    return std::nullopt;
  }
  LoadedPlugin plugin;
  plugin.get_plugin_ = reinterpret_cast<DllGetViewPluginFn>(module->symbol("DllGetViewPlugin"));
  plugin.can_unload_ = reinterpret_cast<DllCanUnloadNowFn>(module->symbol("DllCanUnloadNow"));
  if (plugin.get_plugin_ == nullptr || plugin.can_unload_ == nullptr) {
    *error = "an export is missing";
    return std::nullopt;
  }
  plugin.module_ = std::move(module);
  return plugin;
}

IViewPlugin* LoadedPlugin::create() const {
  IViewPlugin* view = nullptr;
  return get_plugin_(&view) == S_OK ? view : nullptr;
}

bool LoadedPlugin::wait_until_unloadable(std::chrono::milliseconds limit) const {
  return pump_messages_until([this] { return can_unload_() == S_OK; }, limit);
}

MemoryStream::MemoryStream(std::string bytes) : bytes_(std::move(bytes)) {
  static const IViewStreamTable kTable = {QueryInterface, AddRef, Release, Read, Seek, Size};
  face_ = Face{IViewStream{&kTable}, this};
}

MemoryStream& MemoryStream::of(IViewStream* self) { return *reinterpret_cast<Face*>(self)->self; }

HRESULT MemoryStream::QueryInterface(IViewStream* self, const Guid* iid, void** out) {
  *out = nullptr;
  if (!(*iid == kIidUnknown))
    return E_NOINTERFACE;
  AddRef(self);
  *out = self;
  return S_OK;
}

uint32_t MemoryStream::AddRef(IViewStream* self) { return of(self).references_.fetch_add(1) + 1; }

// The test owns the object: the count only tells whether the plug-in let go.
uint32_t MemoryStream::Release(IViewStream* self) { return of(self).references_.fetch_sub(1) - 1; }

HRESULT MemoryStream::Read(IViewStream* self, void* buffer, uint32_t count, uint32_t* done) {
  MemoryStream& s = of(self);
  std::lock_guard lock(s.mu_);
  if (s.failing_read_ && s.reads_++ >= *s.failing_read_)
    return E_FAIL;
  const uint64_t left = s.position_ < s.bytes_.size() ? s.bytes_.size() - s.position_ : 0;
  const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(left, count));
  std::memcpy(buffer, s.bytes_.data() + s.position_, n);
  s.position_ += n;
  if (done)
    *done = n;
  return S_OK;
}

HRESULT MemoryStream::Seek(IViewStream* self, int64_t move, uint32_t origin, uint64_t* position) {
  MemoryStream& s = of(self);
  std::lock_guard lock(s.mu_);
  const int64_t base = origin == kSeekSet       ? 0
                       : origin == kSeekCurrent ? static_cast<int64_t>(s.position_)
                                                : static_cast<int64_t>(s.bytes_.size());
  if (base + move < 0)
    return E_INVALIDARG;
  s.position_ = static_cast<uint64_t>(base + move);
  if (position)
    *position = s.position_;
  return S_OK;
}

HRESULT MemoryStream::Size(IViewStream* self, uint64_t* size) {
  MemoryStream& s = of(self);
  std::lock_guard lock(s.mu_);
  *size = s.claimed_size_.value_or(s.bytes_.size());
  return S_OK;
}

PreviewerWindow::PreviewerWindow(const win::Rect& rect, uint32_t message) : message_(message) {
  win::register_class(win::WndClass{0, &PreviewerWindow::procedure, win::load_cursor(win::IDC_ARROW), kPreviewerClass});
  hwnd_ = win::create_window_ex(0, kPreviewerClass, u"Previewer", win::WS_POPUP | win::WS_VISIBLE, rect.left, rect.top,
                                rect.width(), rect.height(), win::Hwnd{}, 0, this);
}

PreviewerWindow::~PreviewerWindow() { win::destroy_window(hwnd_); }

win::LResult PreviewerWindow::procedure(win::Hwnd hwnd, uint32_t message, win::WParam wparam, win::LParam lparam) {
  if (message == win::WM_NCCREATE) {
    auto* self = static_cast<PreviewerWindow*>(reinterpret_cast<win::CreateStruct*>(lparam)->create_params);
    win::set_window_long_ptr(hwnd, win::GWL_USERDATA, reinterpret_cast<intptr_t>(self));
  }
  auto* self = reinterpret_cast<PreviewerWindow*>(win::get_window_long_ptr(hwnd, win::GWL_USERDATA));
  if (self != nullptr && message == self->message_) {
    self->notifications_.push_back(Notification{static_cast<uint64_t>(wparam), static_cast<int64_t>(lparam)});
    return 0;
  }
  return win::def_window_proc(hwnd, message, wparam, lparam);
}

bool PreviewerWindow::wait_for_notifications(size_t count, std::chrono::milliseconds limit) {
  return pump_messages_until([&] { return notifications_.size() >= count; }, limit);
}

bool pump_messages_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The timer wakes the wait, so `done` is asked again even when nothing
  // arrives.
  const uintptr_t timer = win::set_timer(win::Hwnd{}, 0, 20, nullptr);
  bool met = done();
  while (!met && std::chrono::steady_clock::now() < deadline) {
    win::Msg msg;
    if (win::get_message(&msg, win::Hwnd{}, 0, 0) <= 0)
      break;
    win::translate_message(&msg);
    win::dispatch_message(&msg);
    met = done();
  }
  win::kill_timer(win::Hwnd{}, timer);
  return met;
}

}  // namespace vq::office::testing
