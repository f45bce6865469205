// The item protocol the virtual lists and tiles share: they never hold the
// data; they ask the handlers bound to them (events sent from the list
// through its window) for the number of data items (52), for a new item
// control (50), to fill an item control with the data of an index (51),
// and tell them before an item control goes away (53). A list outside a
// window asks nothing: the count is 0 and no item can be made.
//
// VirtualItems keeps which item control shows which data index (rebuilt by
// every bind pass) and makes or drops item controls to match a count. It
// belongs to its list. UI thread only.
#pragma once

#include <algorithm>
#include <map>
#include <type_traits>

#include "platform/window/virtual_keys.h"
#include "zuruva/controls/list_templates.h"
#include "zuruva/controls/scroll_bar.h"

namespace zuruva {

class VirtualItems {
 public:
  explicit VirtualItems(ListBoxBase* list) : list_(list) {}

  // The low 32 bits of the handlers' answer, never cached.
  int RequestCount() const;
  // Sends 51 and records the item as showing `index`.
  void Bind(ControlBase* item, int index);
  void Release(ControlBase* item) const;
  // Fewer data items than controls: the surplus goes from the front (53
  // first). More: controls are made up to min(capacity, count).
  void MatchCount(int count, int capacity);
  // Sends 53 for every control, last to first.
  void ReleaseAll() const;
  // Binds again the control that shows `index`; nothing when none does.
  void RefreshOne(int index);
  void Forget() { shown_.clear(); }
  // The control that shows a data index, or null.
  ControlBase* ItemFor(int index) const;
  // The data index a control shows, or -1.
  int IndexOf(const ControlBase* item) const;
  int capacity() const { return capacity_; }
  void set_capacity(int capacity) { capacity_ = capacity; }

 private:
  ControlBase* RequestItem() const;

  ListBoxBase* list_;
  int capacity_ = 0;
  std::map<int, ControlBase*> shown_;
};

// What the virtual list and the virtual tile box share over their list box:
// a full refresh (T::FullRefresh) when placed at a new rect or asked with
// Refresh(-1); RemoveAll that tells the handlers (53, last to first) and
// scrolls back to the start; keys: Home and End go to the ends of the
// scrolling axis; Up and Down move the selection by one data item (tiles:
// one row of them) from the data item last selected, even when its control
// has scrolled away, and scroll it into view; then they reach the two
// hooks. A list that takes no mouse passes mouse events
// to its parent. Destruction sends nothing.
template <typename T, typename I>
class VirtualListT : public ListBoxT<T, I, ListBoxBase> {
 public:
  VirtualListT() : items_(this) {}

  void SetPos(const Rect& rect) override {
    const Rect old = ControlBase::GetPos();
    const WeakRef alive = this->GetWeakRef();
    ListBoxBase::SetPos(rect);
    if (!alive.expired() && ControlBase::GetPos() != old)
      static_cast<T*>(this)->FullRefresh();
  }
  void RemoveAll() override {
    selected_data_ = -1;
    items_.ReleaseAll();
    items_.Forget();
    ListBoxBase::RemoveAll();  // NOLINT(bugprone-parent-virtual-call): the layers between only forward to it
    // Tiles scroll only vertically.
    constexpr bool kTiles = std::is_same_v<I, IVirtualTileBox>;
    for (ScrollBar* bar : {this->GetVerticalScrollBar(), kTiles ? nullptr : this->GetHorizontalScrollBar()}) {
      if (bar != nullptr)
        bar->SetScrollPos(0);
    }
  }
  void Refresh(int index) override {
    if (index < 0)
      static_cast<T*>(this)->FullRefresh();
    else
      items_.RefreshOne(index);
  }
  // Remembers the data index of what is selected: the selection has to
  // survive its control being moved to other rows by a scroll.
  bool SelectItem(int index, bool take_focus, bool notify, bool scroll_into_view) override {
    const WeakRef alive = this->GetWeakRef();
    const bool done = ListBoxT<T, I, ListBoxBase>::SelectItem(index, take_focus, notify, scroll_into_view);
    if (!alive.expired() && index >= 0 && this->GetCurSel() == index) {
      if (const int data = items_.IndexOf(ListBoxBase::GetItemAt(index)); data >= 0)
        selected_data_ = data;
    }
    return done;
  }
  void DoEvent(_Msg2* msg) override {
    if (!this->IsMouseEnabled() && IsMouseEvent(msg->type)) {
      if (BoxBase* parent = ControlBase::GetParent(); parent != nullptr)
        parent->HandleEvent(msg);
      else
        ScrollableBoxBase::DoEvent(msg);  // NOLINT(bugprone-parent-virtual-call): handed on without selecting
      return;
    }
    const bool arrow = msg->key == vq::win::VK_UP || msg->key == vq::win::VK_DOWN;
    const bool horizontal = static_cast<T*>(this)->IsHorizontal();
    if (msg->type == EVENT_KEYDOWN && (msg->key == vq::win::VK_END || msg->key == vq::win::VK_HOME)) {
      const int to = msg->key == vq::win::VK_HOME ? 0
                     : horizontal                 ? this->GetScrollRange().cx
                                                  : this->GetScrollRange().cy;
      horizontal ? this->SetScrollPosX(to) : this->SetScrollPosY(to);
      return;
    }
    if (msg->type == EVENT_KEYDOWN && arrow) {
      const WeakRef alive = this->GetWeakRef();
      MoveSelection(msg->key == vq::win::VK_UP ? -1 : 1);
      if (!alive.expired())
        OnArrowKeyDown(msg->key);
      return;
    }
    if (msg->type == EVENT_KEYUP && arrow) {
      OnArrowKeyUp(msg->key);
      return;
    }
    ListBoxBase::DoEvent(msg);
  }

  // Hooks for the arrow keys, after the selection has moved.
  virtual void OnArrowKeyDown(int /*key*/) {}
  virtual void OnArrowKeyUp(int /*key*/) {}

  int GetCapacity() const { return items_.capacity(); }
  // The item control that shows a data index, or null.
  ControlBase* GetItemFor(int index) const { return items_.ItemFor(index); }
  int RequestCount() const { return items_.RequestCount(); }
  // The data index last selected, or -1.
  int GetSelectedData() const { return selected_data_; }

 protected:
  VirtualItems items_;

 private:
  // One step (-1 or 1) of the arrow keys. With nothing selected yet both
  // select the first item; a step past either end leaves the selection.
  void MoveSelection(int step) {
    const int count = items_.RequestCount();
    if (count <= 0)
      return;
    const int from = selected_data_ < count ? selected_data_ : -1;
    const int to = from < 0 ? 0 : from + step * static_cast<T*>(this)->ItemsPerStep();
    if (to < 0 || to >= count)
      return;
    const WeakRef alive = this->GetWeakRef();
    static_cast<T*>(this)->EnsureVisible(to);
    if (alive.expired())
      return;
    if (ControlBase* item = items_.ItemFor(to); item != nullptr)
      SelectItem(ListBoxBase::GetItemIndex(item), true, true, false);
  }

  int selected_data_ = -1;
};

}  // namespace zuruva
