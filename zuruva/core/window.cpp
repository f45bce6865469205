#include "zuruva/core/window.h"

#include <algorithm>

#include "platform/window/clock.h"
#include "platform/window/message_queue.h"
#include "platform/window/paint.h"
#include "platform/window/window.h"
#include "zuruva/core/accessible.h"
#include "zuruva/core/box_base.h"
#include "zuruva/core/dpi.h"
#include "zuruva/core/text_utils.h"
#include "zuruva/core/window_messages.h"
#include "zuruva_controls.h"

namespace zuruva {
namespace {

// A tree walk in FindControl's order without flags: children before their
// box, siblings in order. `proc` answers null to go on.
ControlBase* Walk(ControlBase* top, FindProc proc, void* data) {
  return top != nullptr ? top->FindControl(proc, data, 0, Point{}) : nullptr;
}

struct NameQuery {
  std::u16string lowered;
};

ControlBase* MatchName(ControlBase* control, void* data) {
  const auto* query = static_cast<const NameQuery*>(data);
  return ToLower(control->name()) == query->lowered ? control : nullptr;
}

ControlBase* HitAnything(ControlBase* control, void*) { return control; }

// More layout passes than this over one tree mean controls keep asking
// for one another's placement; the rest waits for the next paint.
constexpr int kMaxArrangePasses = 4096;

}  // namespace

ControlBase* FindControlInTree(ControlBase* top, std::u16string_view name) {
  NameQuery query{ToLower(name)};
  return Walk(top, &MatchName, &query);
}

Window::Window(IDispEvent* sink) : sink_(sink) {}

Window::~Window() {
  DetachProvider(accessible_);
  accessible_ = nullptr;
  RunDelayedCleanup();
  ControlBase* root = root_;
  root_ = nullptr;
  delete root;
  RunDelayedCleanup();  // what the tree's destruction queued
  option_groups_.clear();
  if (tooltip_ && vq::win::is_window(tooltip_))
    vq::win::destroy_window(tooltip_);
}

IRawElementProviderSimple* Window::GetAccessibleProvider() {
  if (accessible_ == nullptr)
    accessible_ = CreateWindowProvider(this);
  return accessible_;
}

void Window::SetXmlDir(const char16_t* folder) {
  if (folder == nullptr)
    return;
  xml_dir_ = folder;
  if (!xml_dir_.empty() && xml_dir_.back() != u'\\' && xml_dir_.back() != u'/')
    xml_dir_ += u'\\';
}

void Window::SetXmlFile(const char16_t* file) {
  if (file != nullptr)
    xml_file_ = file;
}

void Window::SetClassName(const char16_t* name) {
  if (name != nullptr)
    class_name_ = name;
}

void Window::InitRender() { render_.reset(CreateRender()); }

void Window::DpiScale(int& value, bool to_device) const { value = DpiScaleBy(value, dpi_scale_, to_device); }
void Window::ScaleSize(Size& size, bool to_device) const { DpiScaleSizeBy(size, dpi_scale_, to_device); }
void Window::ScaleRect(Rect& rect, bool to_device) const { DpiScaleRectBy(rect, dpi_scale_, to_device); }

Rect Window::GetScaledShadowBox() const {
  Rect r = shadow_.GetCorner();
  ScaleRect(r, true);
  return r;
}

void Window::IndexNames(ControlBase* top) {
  Walk(
      top,
      [](ControlBase* control, void* data) -> ControlBase* {
        if (!control->name().empty())
          (*static_cast<std::map<std::u16string, ControlBase*, std::less<>>*>(data))[control->name()] = control;
        return nullptr;
      },
      &names_);
}

void Window::ForgetSubtree(ControlBase* top) {
  std::vector<ControlBase*> all;
  Walk(
      top,
      [](ControlBase* control, void* data) -> ControlBase* {
        static_cast<std::vector<ControlBase*>*>(data)->push_back(control);
        return nullptr;
      },
      &all);
  for (ControlBase* control : all)
    ForgetControl(control);
}

bool Window::AttachRoot(ControlBase* control) {
  KillFocusControl();
  mouse_ = hover_ = pressed_ = nullptr;
  if (root_ != nullptr && root_ != control) {
    AddDelayedCleanup(root_);
    root_ = nullptr;
  }
  need_layout_ = true;
  force_paint_ = true;
  if (control == nullptr)
    return false;
  root_ = control;
  control->SetManager(this, control->GetParent(), true);
  IndexNames(control);
  return true;
}

bool Window::InitControl(ControlBase* control, BoxBase* parent, bool detach) {
  if (control == nullptr)
    return false;
  if (detach) {
    // A detached control would otherwise stay in the index after it is gone.
    ForgetSubtree(control);
    control->SetManager(nullptr, nullptr, false);
    return true;
  }
  control->SetManager(this, parent != nullptr ? parent : control->GetParent(), true);
  IndexNames(control);
  return true;
}

ControlBase* Window::FindControl(std::u16string_view name) const {
  const auto it = names_.find(name);
  return it == names_.end() ? nullptr : it->second;
}

ControlBase* Window::FindControlIn(BoxBase* box, std::u16string_view name) const {
  return FindControlInTree(box != nullptr ? box : root_, name);
}

ControlBase* Window::FindControlAtPoint(Point point) const {
  if (root_ == nullptr)
    return nullptr;
  return root_->FindControl(&HitAnything, &point, kFindVisible | kFindHitTest | kFindTopFirst, Point{});
}

void Window::ForgetControl(ControlBase* control) {
  if (control == nullptr)
    return;
  for (ControlBase** tracked :
       {&focus_, &last_focus_, &mouse_, &hover_, &pressed_, &sys_close_, &sys_min_, &sys_max_, &sys_restore_}) {
    if (*tracked == control)
      *tracked = nullptr;
  }
  shadow_.ForgetBox(control);
  // A control that leaves the window leaves its option group too, so no
  // member is ever a control that is gone.
  for (auto it = option_groups_.begin(); it != option_groups_.end();) {
    std::erase(it->second, control);
    it = it->second.empty() ? option_groups_.erase(it) : std::next(it);
  }
  // Only the entry that names this control: another of the same name stays.
  const auto it = names_.find(control->name());
  if (it != names_.end() && it->second == control)
    names_.erase(it);
}

void Window::AddDelayedCleanup(ControlBase* control) {
  if (control == nullptr)
    return;
  ForgetSubtree(control);
  control->SetManager(nullptr, nullptr, false);
  cleanup_.push_back(control);
  // Several removals share one cleanup run.
  if (hwnd_ && !cleanup_posted_)
    cleanup_posted_ = PostMessage(UIM_DELAYEDCLEANUP, 0, 0);
}

void Window::RunDelayedCleanup() {
  cleanup_posted_ = false;
  while (!cleanup_.empty()) {
    std::vector<ControlBase*> batch;
    batch.swap(cleanup_);
    for (ControlBase* control : batch)
      delete control;
  }
}

bool Window::AddOptionGroup(const std::u16string& group, ControlBase* control) {
  std::vector<ControlBase*>& members = option_groups_[group];
  if (std::find(members.begin(), members.end(), control) != members.end())
    return false;
  members.push_back(control);
  return true;
}

void Window::RemoveOptionGroup(const std::u16string& group, ControlBase* control) {
  const auto it = option_groups_.find(group);
  if (it == option_groups_.end())
    return;
  std::erase(it->second, control);
  if (it->second.empty())
    option_groups_.erase(it);
}

const std::vector<ControlBase*>* Window::GetOptionGroup(const std::u16string& group) const {
  const auto it = option_groups_.find(group);
  return it == option_groups_.end() ? nullptr : &it->second;
}

bool Window::SendNotify(ControlBase* control, int code, vq::win::WParam wparam, vq::win::LParam lparam) {
  if (control == nullptr)
    return false;
  _Msg2 msg{};
  msg.type = code;
  msg.sender = dynamic_cast<IControl*>(control);
  msg.timestamp = vq::win::get_tick_count();
  msg.x = last_mouse_.x;
  msg.y = last_mouse_.y;
  msg.wparam = wparam;
  msg.lparam = lparam;
  msg.window = hwnd_;
  msg.sender_name = control->GetName();
  msg.sender_control = control;
  control->HandleEvent(&msg);
  return true;
}

int Window::DispatchToSink(_Msg2* msg) { return sink_ != nullptr ? sink_->OnEvent(msg) : 0; }

void Window::Invalidate(const Rect& rect) {
  if (!hwnd_) {
    invalid_ = bounds_union(invalid_, rect);
    return;
  }
  vq::win::invalidate_rect(hwnd_, &rect, false);
  // A layered window gets no paint message from invalidation.
  if (layered_)
    PostMessage(vq::win::WM_PAINT, 0, 0);
}

Rect Window::TakeInvalidRect() {
  const Rect taken = invalid_;
  invalid_ = Rect{};
  return taken;
}

void Window::UpdateLayout(const Rect& client) {
  if (!need_layout_)
    return;
  need_layout_ = false;
  if (root_ == nullptr || client.empty())
    return;
  if (root_->IsArrangePending()) {
    root_->SetPos(client);
    return;
  }
  auto pending = [](ControlBase* control, void*) -> ControlBase* {
    return control->IsArrangePending() ? control : nullptr;
  };
  for (int pass = 0; pass < kMaxArrangePasses; ++pass) {
    ControlBase* next = root_->FindControl(pending, nullptr, kFindVisible | kFindMeFirst, Point{});
    if (next == nullptr)
      return;
    next->SetPos(next->GetPos());
  }
}

void Window::PaintTree(const Rect& update) {
  if (root_ == nullptr || !render_)
    return;
  AutoClip clip(render_.get(), update);
  const Point origin = render_->GetWindowOrg();
  root_->Paint(render_.get(), update);
  root_->PaintChildren(render_.get(), update);
  render_->SetWindowOrg(origin.x, origin.y);
}

void Window::LayoutAndPaint(Size client) {
  if (!render_)
    InitRender();
  const Rect area{0, 0, client.cx, client.cy};
  // Placing can ask for another pass (a control that learns its size from
  // its image); without a message loop to come back, run those now.
  for (int round = 0; round < 8 && need_layout_; ++round)
    UpdateLayout(area);
  Rect update = TakeInvalidRect();
  if (render_->Resize(client.cx, client.cy, true))
    update = area;
  update = intersect(update, area);
  if (update.empty())
    return;
  PaintTree(update);
}

}  // namespace zuruva
