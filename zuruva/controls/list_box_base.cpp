#include "zuruva/controls/list_box_base.h"

#include <algorithm>

#include "platform/window/message_ids.h"
#include "platform/window/virtual_keys.h"
#include "zuruva/controls/list_item.h"
#include "zuruva/controls/scroll_bar.h"
#include "zuruva/core/layout.h"
#include "zuruva/core/skin_errors.h"
#include "zuruva/core/window.h"

namespace zuruva {

using namespace vq::win;

ListBoxBase::ListBoxBase() = default;
ListBoxBase::~ListBoxBase() = default;

ListContainerElement* ListBoxBase::ItemAt(int index) const {
  return dynamic_cast<ListContainerElement*>(GetItemAt(index));
}

bool ListBoxBase::SetAttribute(std::u16string_view name, const char16_t* value) {
  if (value != nullptr && name == u"scrollselect") {
    scroll_select_ = ReadIntValue(name, value) != 0;
    return true;
  }
  return ScrollableBoxBase::SetAttribute(name, value);
}

// Selection.

bool ListBoxBase::SelectItem(int index, bool take_focus, bool notify, bool scroll_into_view) {
  const WeakRef alive = GetWeakRef();
  const int previous = current_;
  if (current_ >= 0) {
    // Whatever `notify` says, and also when the same item is selected again.
    ListContainerElement* old = ItemAt(current_);
    current_ = -1;
    if (old != nullptr)
      old->SetSelectedFlag(false, false);
    if (alive.expired())
      return false;
  }
  if (index < 0)
    return false;
  ControlBase* child = GetItemAt(index);
  ListContainerElement* item = ItemAt(index);
  if (item == nullptr || !child->IsVisible() || !child->IsEnabled())
    return false;
  current_ = index;
  const WeakRef item_alive = child->GetWeakRef();
  item->SetSelectedFlag(true, notify);
  if (alive.expired() || item_alive.expired())
    return !alive.expired();
  if (scroll_into_view) {
    if (child->GetPos().empty())
      ensure_visible_pending_ = true;
    else
      ScrollRectIntoView(child->GetPos());
  }
  if (take_focus && !item_alive.expired())
    child->SetFocus();
  if (!alive.expired() && notify && GetWindow() != nullptr)
    GetWindow()->SendNotify(this, EVENT_SELECT, static_cast<WParam>(index), previous);
  return true;
}

void ListBoxBase::SelectFound(int index, bool forward) { SelectItem(FindSelectable(index, forward), true, true, true); }

void ListBoxBase::EnsureVisible(int index) {
  ControlBase* child = GetItemAt(index);
  if (ItemAt(index) != nullptr && child->IsVisible() && child->IsEnabled())
    ScrollRectIntoView(child->GetPos());
}

void ListBoxBase::ScrollRectIntoView(const Rect& rect) {
  const Point scroll = GetScrollPos();
  const Rect r = offset(rect, -scroll.x, -scroll.y);
  Rect view = GetContentRect();
  if (ScrollBar* bar = GetHorizontalScrollBar(); bar != nullptr && bar->IsVisible())
    view.bottom -= bar->GetScaledHeight();
  const bool inside = r.left >= view.left && r.top >= view.top && r.right <= view.right && r.bottom <= view.bottom;
  if (!inside) {
    const int64_t dx = r.right > view.right ? int64_t{r.right} - view.right
                       : r.left < view.left ? int64_t{r.left} - view.left
                                            : 0;
    const int64_t dy = r.bottom > view.bottom ? int64_t{r.bottom} - view.bottom
                       : r.top < view.top     ? int64_t{r.top} - view.top
                                              : 0;
    SetScrollPos(ClampCoordinate(scroll.x + dx), ClampCoordinate(scroll.y + dy));
    return;
  }
  // A list inside an item of an outer list brings the item into view there.
  if (auto* item = dynamic_cast<ListContainerElement*>(GetParent()); item != nullptr && item->GetOwner() != nullptr)
    item->GetOwner()->ScrollRectIntoView(r);
}

bool ListBoxBase::ScrollItemToTop(const char16_t* name) {
  if (name == nullptr)
    return false;
  const auto it =
      std::find_if(children().begin(), children().end(), [name](const ControlBase* c) { return c->name() == name; });
  if (it == children().end() || GetScrollRange().cy == 0)
    return false;
  const int64_t d = int64_t{(*it)->GetPos().top} - (int64_t{GetPos().top} + GetLayout()->GetScaledPadding().top);
  if (d < 0)
    return false;
  SetScrollPos(GetScrollPos().x, ClampCoordinate(d));
  return true;
}

ControlBase* ListBoxBase::GetFirstVisibleItem() {
  const int64_t top = int64_t{GetScrollPos().y} + GetLayout()->GetScaledPadding().top + GetPos().top;
  for (ControlBase* child : children()) {
    if (child->IsVisible() && child->GetFloat() == 0 && child->GetPos().bottom >= top)
      return child;
  }
  return nullptr;
}

// Events and painting.

void ListBoxBase::DoEvent(_Msg2* msg) {
  const int type = msg->type;
  if (!IsMouseEnabled() && IsMouseEvent(type)) {
    if (GetParent() != nullptr)
      GetParent()->HandleEvent(msg);
    else
      ScrollableBoxBase::DoEvent(msg);
    return;
  }
  if (type == EVENT_KEYDOWN) {
    switch (msg->key) {
      case VK_UP: SelectFound(current_ - 1, false); return;
      case VK_DOWN: SelectFound(current_ + 1, true); return;
      case VK_HOME: SelectFound(0, false); return;
      case VK_END: SelectFound(GetCount() - 1, true); return;
      default: break;  // the page keys scroll
    }
  } else if (type == EVENT_BUTTONDOWN || type == EVENT_BUTTONUP) {
    return;  // items take their own clicks
  } else if (type == EVENT_SCROLLWHEEL && scroll_select_) {
    // Notches that came together move as many items.
    const auto delta = static_cast<intptr_t>(msg->wparam);
    const int notches = static_cast<int>(std::clamp<intptr_t>(std::abs(delta) / vq::win::WHEEL_DELTA, 1, 1000));
    if (delta > 0)
      SelectFound(current_ - notches, false);
    else
      SelectFound(current_ + notches, true);
    return;
  }
  ScrollableBoxBase::DoEvent(msg);
}

bool ListBoxBase::OnButtonDown(_Msg2* msg) {
  const bool acted = ScrollableBoxBase::OnButtonDown(msg);
  Reserved();
  return acted;
}

void ListBoxBase::PaintChildren(IRender* render, const Rect& rect) {
  ScrollableBoxBase::PaintChildren(render, rect);
  const bool pending = ensure_visible_pending_;
  ensure_visible_pending_ = false;
  if (pending && current_ >= 0)
    EnsurePendingVisible(current_);
}

// The list operations.

void ListBoxBase::Renumber(int from, int to) {
  for (int i = std::max(from, 0); i <= to && i < GetCount(); ++i) {
    if (ListContainerElement* item = ItemAt(i))
      item->SetIndex(i);
  }
}

bool ListBoxBase::Add(ControlBase* child) {
  if (!ScrollableBoxBase::Add(child))
    return false;
  if (auto* item = dynamic_cast<ListContainerElement*>(child)) {
    item->SetOwner(this);
    item->SetIndex(GetCount() - 1);
  }
  return true;
}

bool ListBoxBase::AddItemAt(ControlBase* child, int index) {
  if (child == nullptr || index < 0 || index > GetCount() || !ScrollableBoxBase::AddAt(child, index))
    return false;
  if (auto* item = dynamic_cast<ListContainerElement*>(child))
    item->SetOwner(this);
  Renumber(index, GetCount() - 1);
  if (current_ >= index)
    ++current_;
  return true;
}

bool ListBoxBase::Remove(ControlBase* child) {
  const int index = child != nullptr ? GetItemIndex(child) : -1;
  return index >= 0 && RemoveListed(index);
}

bool ListBoxBase::RemoveItemAt(int index) { return GetItemAt(index) != nullptr && RemoveListed(index); }

bool ListBoxBase::RemoveListed(int index) {
  if (!ScrollableBoxBase::Remove(GetItemAt(index)))
    return false;
  Renumber(index, GetCount() - 1);
  const int selected = current_;
  if (index == selected) {
    // The item at s - 1 hears "unselect" first (it is the selection now);
    // then the item that took the removed one's place is selected.
    current_ = selected - 1;
    SelectItem(FindSelectable(selected, false), false, true, true);
  } else if (index < selected) {
    current_ = selected - 1;
  }
  return true;
}

void ListBoxBase::RemoveAll() {
  current_ = -1;
  ScrollableBoxBase::RemoveAll();
}

bool ListBoxBase::SetItemIndex(ControlBase* child, int index) {
  const int from = child != nullptr ? GetItemIndex(child) : -1;
  if (from < 0)
    return false;
  if (from == index)
    return true;
  if (index < 0 || index >= GetCount())
    return false;
  ControlBase* selected = GetItemAt(current_);
  if (!ScrollableBoxBase::SetItemIndex(child, index))
    return false;
  Renumber(std::min(from, index), std::max(from, index));
  if (selected != nullptr)
    current_ = GetItemIndex(selected);
  return true;
}

}  // namespace zuruva
