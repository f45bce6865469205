#include "zuruva/core/box_base.h"

#include <algorithm>

#include "zuruva/core/layout.h"
#include "zuruva/core/skin_errors.h"
#include "zuruva/core/window.h"
#include "zuruva_controls.h"

namespace zuruva {

BoxBase::BoxBase() : layout_(std::make_unique<Layout>(this)) {}

BoxBase::~BoxBase() {
  // Children go at once, never through a cleanup queue that may outlive us.
  // A derived box is gone by now: only this class's own removal can run.
  delayed_destroy_ = false;
  BoxBase::RemoveAll();
}

void BoxBase::SetLayout(std::unique_ptr<Layout> layout) {
  if (layout)
    layout_ = std::move(layout);
}

// Children.

ControlBase* BoxBase::GetItemAt(int index) const {
  if (static_cast<unsigned>(index) >= children_.size())
    return nullptr;
  return children_[static_cast<size_t>(index)];
}

int BoxBase::GetItemIndex(const ControlBase* child) const {
  const auto it = std::find(children_.begin(), children_.end(), child);
  return it == children_.end() ? -1 : static_cast<int>(it - children_.begin());
}

bool BoxBase::Attach(ControlBase* child) {
  // A child held twice, or a box inside itself, would be deleted twice or
  // walked without end.
  if (child == nullptr || GetItemIndex(child) >= 0 || child->IsAncestorOf(this))
    return false;
  if (GetWindow() != nullptr)
    GetWindow()->InitControl(child, this, false);
  else
    child->parent_ = this;  // a detached tree knows its parents too
  if (IsVisible())
    NeedUpdate();
  else
    child->SetInternVisible(false);
  return true;
}

bool BoxBase::Add(ControlBase* child) {
  if (!Attach(child))
    return false;
  children_.push_back(child);
  return true;
}

bool BoxBase::AddAt(ControlBase* child, int index) {
  if (index < 0 || index > GetCount() || !Attach(child))
    return false;
  children_.insert(children_.begin() + index, child);
  return true;
}

void BoxBase::Dispose(ControlBase* child) {
  if (!auto_destroy_)
    return;
  if (delayed_destroy_ && GetWindow() != nullptr)
    GetWindow()->AddDelayedCleanup(child);
  else
    delete child;
}

bool BoxBase::Remove(ControlBase* child) {
  const int index = GetItemIndex(child);
  if (child == nullptr || index < 0)
    return false;
  NeedUpdate();
  children_.erase(children_.begin() + index);
  Dispose(child);
  return true;
}

bool BoxBase::RemoveAt(int index) {
  ControlBase* child = GetItemAt(index);
  return child != nullptr && Remove(child);
}

void BoxBase::RemoveAll() {
  std::vector<ControlBase*> gone;
  gone.swap(children_);
  for (ControlBase* child : gone)
    Dispose(child);
  NeedUpdate();
}

bool BoxBase::SetItemIndex(ControlBase* child, int index) {
  const int at = GetItemIndex(child);
  if (children_.empty() || index < 0 || index >= GetCount() || child == nullptr || at < 0)
    return false;
  NeedUpdate();
  children_.erase(children_.begin() + at);
  children_.insert(children_.begin() + index, child);
  return true;
}

int BoxBase::FindSelectable(int index, bool forward) {
  if (children_.empty())
    return -1;
  index = std::clamp(index, 0, GetCount() - 1);
  auto selectable = [this](int i) {
    ControlBase* c = children_[static_cast<size_t>(i)];
    return dynamic_cast<IItem*>(c) != nullptr && c->IsVisible() && c->IsEnabled();
  };
  if (forward) {
    for (int i = index; i < GetCount(); ++i) {
      if (selectable(i))
        return i;
    }
    return -1;
  }
  for (int i = index; i >= 0; --i) {
    if (selectable(i))
      return i;
  }
  return FindSelectable(0, true);
}

ControlBase* BoxBase::FindChildByName(std::u16string_view name) { return FindControlInTree(this, name); }

// Tree operations.

void BoxBase::SetManager(Window* window, BoxBase* parent, bool init) {
  for (ControlBase* child : children_)
    child->SetManager(window, this, init);
  ControlBase::SetManager(window, parent, init);
}

void BoxBase::SetVisible(bool visible) {
  ControlBase::SetVisible(visible);
  for (ControlBase* child : children_)
    child->SetInternVisible(IsVisible());
}

void BoxBase::SetInternVisible(bool visible) {
  ControlBase::SetInternVisible(visible);
  for (ControlBase* child : children_)
    child->SetInternVisible(IsVisible());
}

void BoxBase::SetEnabled(bool enabled) {
  if (enabled == IsEnabled())
    return;
  ControlBase::SetEnabled(enabled);
  for (ControlBase* child : children_)
    child->SetEnabled(enabled);
  Redraw(false);
}

void BoxBase::ReleaseImages() {
  ControlBase::ReleaseImages();
  for (ControlBase* child : children_)
    child->ReleaseImages();
}

void BoxBase::PaintChildren(IRender* render, const Rect& rect) {
  if (intersect(rect, GetPos()).empty())
    return;
  for (ControlBase* child : children_) {
    if (child->IsVisible())
      child->DoPaint(render, rect);
  }
}

bool BoxBase::SetAttribute(std::u16string_view name, const char16_t* value) {
  if (value == nullptr)
    return false;
  if (layout_->SetAttribute(name, value))
    return true;
  if (name == u"mousechild") {
    SetMouseChildEnabled(ReadIntValue(name, value) != 0);
    return true;
  }
  return ControlBase::SetAttribute(name, value);
}

// Placement and measurement.

Rect BoxBase::GetContentRect() const { return deflate(GetPos(), layout_->GetScaledPadding()); }

void BoxBase::SetPos(const Rect& rect) {
  const WeakRef alive = GetWeakRef();
  ControlBase::SetPos(rect);
  if (alive.expired())
    return;  // a position handler ended the box
  layout_->Arrange(children_, GetContentRect());
}

Size BoxBase::EstimateSize(Size available) {
  Size own{GetScaledWidth(), GetScaledHeight()};
  if (own.cx != kSizeAuto && own.cy != kSizeAuto)
    return own;
  if (!IsEstimatePending())
    return GetEstimatedSize();
  const Rect pad = layout_->GetScaledPadding();
  Size space{ClampCoordinate(int64_t{available.cx} - pad.left - pad.right),
             ClampCoordinate(int64_t{available.cy} - pad.top - pad.bottom)};
  if (own.cx == kSizeAuto && GetScaledMaxWidth() >= 0)
    space.cx = std::min(space.cx, GetScaledMaxWidth());
  if (own.cy == kSizeAuto && GetScaledMaxHeight() >= 0)
    space.cy = std::min(space.cy, GetScaledMaxHeight());
  const Size wanted = layout_->EstimateSize(children_, space);
  if (own.cx == kSizeAuto)
    own.cx = wanted.cx;
  if (own.cy == kSizeAuto)
    own.cy = wanted.cy;
  // A child whose own estimate is still open keeps ours open too.
  const bool child_pending = std::any_of(children_.begin(), children_.end(), [](const ControlBase* c) {
    return c->IsVisible() && (c->GetScaledWidth() == kSizeAuto || c->GetScaledHeight() == kSizeAuto) &&
           c->IsEstimatePending();
  });
  SetEstimatePending(child_pending);
  SetEstimatedSize(own);
  return own;
}

ControlBase* BoxBase::FindControl(FindProc proc, void* data, uint32_t flags, Point offset) {
  if ((flags & kFindVisible) != 0 && !IsVisible())
    return nullptr;
  if ((flags & kFindEnabled) != 0 && !IsEnabled())
    return nullptr;
  const bool hit_test = (flags & kFindHitTest) != 0;
  Point point;
  if (hit_test) {
    point = *static_cast<const Point*>(data);
    if (!GetPos().contains(point))
      return nullptr;
    if (!mouse_child_)
      return ControlBase::FindControl(proc, data, flags, offset);
  }
  if ((flags & kFindMeFirst) != 0) {
    if (ControlBase* me = ControlBase::FindControl(proc, data, flags, offset))
      return me;
  }
  const Rect content = GetContentRect();
  const std::vector<ControlBase*> children = children_;
  const size_t count = children.size();
  for (size_t i = 0; i < count; ++i) {
    ControlBase* child = children[(flags & kFindTopFirst) != 0 ? count - 1 - i : i];
    if (!hit_test) {
      if (ControlBase* found = child->FindControl(proc, data, flags, Point{}))
        return found;
      continue;
    }
    Point moved{point.x + offset.x, point.y + offset.y};
    ControlBase* found = child->FindControl(proc, &moved, flags, Point{});
    if (found != nullptr && (found->GetFloat() != 0 || content.contains(point)))
      return found;
  }
  if ((flags & kFindMeFirst) != 0)
    return nullptr;
  return ControlBase::FindControl(proc, data, flags, offset);
}

// Events.

void BoxBase::HandleEvent(_Msg2* msg) {
  if (msg == nullptr)
    return;
  if (IsInternalEvent(msg->type)) {
    DoEvent(msg);
    return;
  }
  const WeakRef alive = GetWeakRef();
  std::vector<const EventHandlers*> groups;
  if (msg->sender_control == this) {
    if (GetWindow() != nullptr) {
      GetWindow()->DispatchToSink(msg);
      if (msg->handled != 0)
        return;
    }
    groups = {&internal_handlers(), &event_handlers()};
  }
  groups.push_back(&bubbled_handlers_);  // its own events and its children's
  for (const EventHandlers* handlers : groups) {
    if (RunHandlerGroup(*handlers, msg->type, msg, alive) != GroupResult::kGoOn)
      return;
  }
  DoEvent(msg);
}

bool BoxBase::AddEvent(const char16_t* element, const char16_t* type, const char16_t* receiver,
                       const char16_t* attributes) {
  if (element == nullptr || type == nullptr || receiver == nullptr || attributes == nullptr)
    return false;
  if (std::u16string_view(element) != u"BubbledEvent")
    return ControlBase::AddEvent(element, type, receiver, attributes);
  bubbled_handlers_.Add(GetEventCode(type),
                        MakeWeakCallback<int(_Msg2*)>(&BoxBase::ApplyToReceivers, this, std::u16string(receiver),
                                                      std::u16string(attributes)));
  return true;
}

int BoxBase::ApplyToReceivers(const std::u16string& receiver, const std::u16string& attributes, _Msg2* msg) {
  if (receiver.size() < 2 || receiver[0] != u'.' || (receiver[1] != u'/' && receiver[1] != u'\\'))
    return ControlBase::ApplyToReceivers(receiver, attributes, msg);
  if (ControlBase* target = FindChildByName(std::u16string_view(receiver).substr(2)))
    target->ApplyAttributeList(attributes.c_str());
  return 1;
}

}  // namespace zuruva
