// Window: the native window's creation from a layout, its window procedure,
// the layout's window attributes, the system buttons and the end of the
// window.
#include <algorithm>
#include <utility>

#include "platform/text/split.h"
#include "platform/window/errors.h"
#include "platform/window/message_queue.h"
#include "platform/window/screen.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"
#include "zuruva/core/control_base.h"
#include "zuruva/core/control_kinds.h"
#include "zuruva/core/dpi.h"
#include "zuruva/core/lang_table.h"
#include "zuruva/core/layout_builder.h"
#include "zuruva/core/shadow_wnd.h"
#include "zuruva/core/skin_errors.h"
#include "zuruva/core/window.h"
#include "zuruva/core/window_messages.h"

namespace zuruva {

using namespace vq::win;

namespace {

constexpr int kUnbounded = 99999;

constexpr const char16_t* kSysClose = u"__close";
constexpr const char16_t* kSysMin = u"__min";
constexpr const char16_t* kSysMax = u"__max";
constexpr const char16_t* kSysRestore = u"__restore";

}  // namespace

Hwnd Window::Create(Hwnd parent, const char16_t* title, uint32_t style, uint32_t ex_style, const Rect& rect) {
  WndClass wc{class_style_, &Window::WindowProc, load_cursor(IDC_ARROW), class_name_.c_str()};
  if (sink_ != nullptr) {
    sink_->GetWndClassName(&wc);
    if (wc.class_name != nullptr)
      class_name_ = wc.class_name;
    class_style_ = wc.style;
    wc.class_name = class_name_.c_str();
  }
  if (!register_class(wc) && get_last_error() != ERROR_CLASS_ALREADY_EXISTS)
    return Hwnd{};
  layered_ = (ex_style & WS_EX_LAYERED) != 0;
  // A failed WM_CREATE has deleted this window by the time this returns.
  const Hwnd hwnd = create_window_ex(ex_style, class_name_.c_str(), title, style, rect.left, rect.top, rect.width(),
                                     rect.height(), parent, 0, this);
  if (!hwnd)
    return Hwnd{};
  const auto created = static_cast<uint32_t>(get_window_long_ptr(hwnd, GWL_STYLE));
  if ((created & WS_CAPTION) != 0)
    set_window_long_ptr(hwnd, GWL_STYLE, static_cast<intptr_t>(created & ~WS_CAPTION));
  return hwnd;
}

bool Window::PostMessage(uint32_t message, WParam wparam, LParam lparam) const {
  return hwnd_ && post_message(hwnd_, message, wparam, lparam);
}

void Window::Close(int code) {
  if (!hwnd_ || !is_window(hwnd_))
    return;
  show_window(hwnd_, SW_HIDE);
  PostMessage(WM_CLOSE, static_cast<WParam>(code), 0);
}

LResult Window::WindowProc(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam) {
  Window* self = nullptr;
  if (message == WM_NCCREATE) {
    self = static_cast<Window*>(reinterpret_cast<const CreateStruct*>(lparam)->create_params);
    self->hwnd_ = hwnd;
    set_window_long_ptr(hwnd, GWL_USERDATA, reinterpret_cast<intptr_t>(self));
  } else {
    self = reinterpret_cast<Window*>(get_window_long_ptr(hwnd, GWL_USERDATA));
  }
  if (self == nullptr)
    return def_window_proc(hwnd, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    const LResult result = def_window_proc(hwnd, message, wparam, lparam);
    set_window_long_ptr(hwnd, GWL_USERDATA, 0);
    if (self->sink_ != nullptr) {
      self->sink_->OnFinalMessage(hwnd);
      self->sink_ = nullptr;
    }
    self->OnFinalMessage(hwnd);
    return result;
  }
  // A handler may destroy the window; the object outlives the messages
  // still being handled (see OnFinalMessage).
  ++self->message_depth_;
  bool handled = false;
  LResult result = 0;
  if (self->filter_ != nullptr)
    self->filter_->FilterMessage(hwnd, message, wparam, lparam, &handled);
  if (!handled && self->sink_ != nullptr)
    result = self->sink_->HandleMessage(message, wparam, lparam, handled);
  if (!handled)
    result = self->HandleMessage(message, wparam, lparam, handled);
  if (--self->message_depth_ == 0 && self->delete_pending_)
    delete self;
  return result;
}

void Window::OnFinalMessage(Hwnd) {
  ForgetControl(root_);
  hwnd_ = Hwnd{};
  if (message_depth_ > 0)
    delete_pending_ = true;
  else
    delete this;
}

void Window::InitRenderForHwnd() {
  InitRender();
  dpi_scale_ = GetMonitorDpiScale();
}

LResult Window::OnCreate() {
  InitRenderForHwnd();
  ControlBase* root = LoadWindowXml((xml_dir_ + xml_file_).c_str(), this);
  if (root == nullptr)
    return -1;
  AttachShadow(root, static_cast<uint32_t>(get_window_long_ptr(hwnd_, GWL_STYLE)));
  AttachRoot(root);
  SizeToLayout();
  if (sink_ != nullptr)
    sink_->OnStartMessage(hwnd_);
  BindSysButtons();
  return 0;
}

void Window::AttachShadow(ControlBase*& root, uint32_t style) {
  if ((style & WS_CHILD) != 0)
    shadow_.SetAttached(0);
  if (shadow_.GetAttached() == 0)
    return;
  if (layered_) {
    root = shadow_.WrapRoot(root);
    return;
  }
  // A window that is not layered shows its shadow through a companion
  // window and keeps no margin of its own.
  ShadowWnd::CreateFor(*this);
}

void Window::SizeToLayout() {
  if (root_->GetScaledWidth() == kSizeAuto || root_->GetScaledHeight() == kSizeAuto) {
    const Size size = ClampSizeToLimits(*root_, root_->EstimateSize(Size{kUnbounded, kUnbounded}));
    move_window(hwnd_, 0, 0, size.cx, size.cy, false);
    FitToWorkArea();
    return;
  }
  Size size = init_size_;
  ScaleSize(size, true);
  if (size.cx == 0 && size.cy == 0) {
    Rect now;
    get_window_rect(hwnd_, &now);
    size = Size{now.width(), now.height()};
  }
  const Rect m = GetScaledShadowBox();
  set_window_pos(hwnd_, Hwnd{}, 0, 0, size.cx + m.left + m.right, size.cy + m.top + m.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  FitToWorkArea();
}

// A layout larger than the screen (a high DPI scale on a small monitor)
// would leave part of the window out of reach: it gets the work area's size
// at most and moves inside it. A window that fits stays where it is.
void Window::FitToWorkArea() {
  if ((static_cast<uint32_t>(get_window_long_ptr(hwnd_, GWL_STYLE)) & WS_CHILD) != 0)
    return;
  Rect now;
  MonitorInfo monitor;
  if (!get_window_rect(hwnd_, &now) ||
      !get_monitor_info(monitor_from_window(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor))
    return;
  const Rect& work = monitor.work;
  if (now.width() <= work.width() && now.height() <= work.height())
    return;
  const int width = std::min(now.width(), work.width());
  const int height = std::min(now.height(), work.height());
  const int x = std::clamp(now.left, work.left, work.right - width);
  const int y = std::clamp(now.top, work.top, work.bottom - height);
  set_window_pos(hwnd_, Hwnd{}, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Window::BindSysButtons() {
  const std::pair<ControlBase**, const char16_t*> buttons[] = {
      {&sys_close_, kSysClose}, {&sys_min_, kSysMin}, {&sys_max_, kSysMax}, {&sys_restore_, kSysRestore}};
  for (const auto& [slot, name] : buttons) {
    ControlBase* control = FindControl(name);
    if (!IsButtonControl(control))
      continue;
    *slot = control;
    control->internal_handlers().Add(EVENT_CLICK, MakeWeakCallback<int(_Msg2*)>(&Window::OnSysButton, this));
  }
}

int Window::OnSysButton(_Msg2* msg) {
  const ControlBase* sender = msg->sender_control;
  const bool both = sys_max_ != nullptr && sys_restore_ != nullptr;
  if (sender == nullptr) {
    return 1;
  } else if (sender == sys_close_) {
    Close(kCloseBySysButton);
  } else if (sender == sys_min_) {
    send_message(hwnd_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else if (sender == sys_max_ || sender == sys_restore_) {
    const bool maximize = sender == sys_max_;
    if (both) {
      sys_max_->SetFadeVisible(!maximize);
      sys_restore_->SetFadeVisible(maximize);
    }
    send_message(hwnd_, WM_SYSCOMMAND, maximize ? SC_MAXIMIZE : SC_RESTORE, 0);
  }
  return 1;  // the click goes on
}

void Window::SyncMaxRestore() {
  if (sys_max_ == nullptr || sys_restore_ == nullptr)
    return;
  const bool zoomed = is_zoomed(hwnd_);
  sys_max_->SetVisible(!zoomed);
  sys_restore_->SetVisible(zoomed);
}

// The "Window" element's attributes.

bool Window::SetAttribute(std::u16string_view name, const char16_t* value) {
  if (value == nullptr)
    return false;
  if (name == u"size") {
    init_size_ = ReadSizeValue(name, value);
  } else if (name == u"sizebox") {
    size_box_ = ReadRectValue(name, value);
  } else if (name == u"caption") {
    caption_ = ReadRectValue(name, value);
  } else if (name == u"textid") {
    set_window_text(hwnd_, GetLangText(value).c_str());
  } else if (name == u"roundcorner") {
    round_corner_ = ReadSizeValue(name, value);
  } else if (name == u"defaultbutton" || name == u"cancelbutton") {
    std::vector<std::u16string>& names = name == u"defaultbutton" ? default_buttons_ : cancel_buttons_;
    names.clear();
    for (const std::u16string_view piece :
         vq::text::split(value, u",", vq::text::EmptyPieces::drop, vq::text::Spaces::trim))
      names.emplace_back(piece);
  } else if (name == u"mininfo" || name == u"maxinfo") {
    const Size size = ReadSizeValue(name, value);
    if (size.cx >= 0 && size.cy >= 0)
      (name == u"mininfo" ? min_info_ : max_info_) = size;
  } else {
    return SetShadowAttribute(name, value);
  }
  return true;
}

bool Window::SetShadowAttribute(std::u16string_view name, const char16_t* value) {
  if (name == u"shadowsizebox")
    shadow_.SetSizeBox(ReadRectValue(name, value));
  else if (name == u"shadowattached")
    shadow_.SetAttached(ReadIntValue(name, value) != 0 ? 1 : 0);
  else if (name == u"shadowimage")
    shadow_.SetImage(value);
  else if (name == u"shadowcorner")
    shadow_.SetCorner(ReadRectValue(name, value));
  else if (name == u"shadowround")
    shadow_.SetRound(ReadRectValue(name, value));
  else if (name == u"shadowcolor")
    shadow_.SetColor(value);
  else
    return false;
  return true;
}

Hwnd CreateWindowFromXml(const char16_t* folder, const char16_t* file, IDispEvent* sink, Hwnd parent,
                         const char16_t* title, uint32_t style, uint32_t ex_style, const Rect* rect) {
  auto* window = new Window(sink);
  const WeakRef alive = window->GetWeakRef();
  window->SetXmlDir(folder);
  window->SetXmlFile(file);
  window->SetClassStyle(CS_DBLCLKS);
  const Hwnd hwnd = window->Create(parent, title, style, ex_style, rect != nullptr ? *rect : Rect{});
  if (hwnd)
    return hwnd;
  if (!alive.expired())
    delete window;
  return Hwnd{};
}

}  // namespace zuruva
