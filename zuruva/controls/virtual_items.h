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
// scrolling axis, Up and Down only reach the two hooks (they neither
// scroll nor select), and a list that takes no mouse passes mouse events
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
      OnArrowKeyDown(msg->key);
      return;
    }
    if (msg->type == EVENT_KEYUP && arrow) {
      OnArrowKeyUp(msg->key);
      return;
    }
    ListBoxBase::DoEvent(msg);
  }

  // Hooks for the arrow keys; the framework does nothing with them.
  virtual void OnArrowKeyDown(int /*key*/) {}
  virtual void OnArrowKeyUp(int /*key*/) {}

  int GetCapacity() const { return items_.capacity(); }
  // The item control that shows a data index, or null.
  ControlBase* GetItemFor(int index) const { return items_.ItemFor(index); }
  int RequestCount() const { return items_.RequestCount(); }

 protected:
  VirtualItems items_;
};

}  // namespace zuruva
