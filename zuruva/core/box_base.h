// The container control: an ordered list of children, a layout object that
// places them, the handlers bound by layout "BubbledEvent" elements, and the
// flags that govern ownership and mouse routing.
//
// With auto-destroy on (the default) the box owns its children and deletes
// those it loses; with delayed-destroy on (the default too) a box in a window
// hands them to the window's delayed cleanup, so a child can be removed from
// inside its own event handling. Paint, layout and index order are the
// vector order. A box never takes the keyboard focus. UI thread only.
#pragma once

#include <memory>
#include <vector>

#include "zuruva/core/control_base.h"

namespace zuruva {

class Layout;

class BoxBase : public ControlBase {
 public:
  BoxBase();
  // Deletes (or, with auto-destroy off, drops) every child at once.
  ~BoxBase() override;

  void SetManager(Window* window, BoxBase* parent, bool init) override;
  void SetInternVisible(bool visible) override;
  void SetVisible(bool visible) override;
  void SetEnabled(bool enabled) override;
  bool CanFocus() const override { return false; }
  ControlBase* FindControl(FindProc proc, void* data, uint32_t flags, Point offset) override;
  void SetPos(const Rect& rect) override;
  Size EstimateSize(Size available) override;
  void HandleEvent(_Msg2* msg) override;
  bool SetAttribute(std::u16string_view name, const char16_t* value) override;
  int ApplyToReceivers(const std::u16string& receiver, const std::u16string& attributes, _Msg2* msg) override;
  void PaintChildren(IRender* render, const Rect& rect) override;
  void ReleaseImages() override;
  bool AddEvent(const char16_t* element, const char16_t* type, const char16_t* receiver,
                const char16_t* attributes) override;

  // The operations boxes add, in their fixed order.
  // The index of the first enabled, visible list item from `index` on
  // (forward) or back from it; -1 when there is none.
  virtual int FindSelectable(int index, bool forward);
  virtual bool SetItemIndex(ControlBase* child, int index);
  virtual int GetCount() const { return static_cast<int>(children_.size()); }
  virtual bool Add(ControlBase* child);
  virtual bool AddAt(ControlBase* child, int index);
  virtual bool Remove(ControlBase* child);
  virtual bool RemoveAt(int index);
  virtual void RemoveAll();
  virtual bool IsAutoDestroy() const { return auto_destroy_; }
  virtual void SetAutoDestroy(bool value) { auto_destroy_ = value; }
  virtual bool IsDelayedDestroy() const { return delayed_destroy_; }
  virtual void SetDelayedDestroy(bool value) { delayed_destroy_ = value; }
  virtual bool IsMouseChildEnabled() const { return mouse_child_; }
  virtual void SetMouseChildEnabled(bool value) { mouse_child_ = value; }

  // Scrollable boxes answer whether a scroll bar has a range, and their
  // scroll position; a plain box never scrolls.
  struct ScrollState {
    bool vertical = false;
    bool horizontal = false;
    Point pos;
  };
  virtual ScrollState GetScrollState() const { return {}; }
  // Whether the box has taken `child` into its keeping, whatever Add
  // answered: a tree node keeps a child node that waits in it although its
  // Add says false. The layout builder frees only what no box keeps.
  virtual bool Keeps(const ControlBase* child) const { return GetItemIndex(child) >= 0; }

  // The child at an index, or null outside 0..count-1.
  ControlBase* GetItemAt(int index) const;
  int GetItemIndex(const ControlBase* child) const;
  const std::vector<ControlBase*>& children() const { return children_; }
  Layout* GetLayout() const { return layout_.get(); }
  // Replaces (and deletes) the layout; ignored for null.
  void SetLayout(std::unique_ptr<Layout> layout);
  // The first control named `name` (ignoring case) in this subtree.
  ControlBase* FindChildByName(std::u16string_view name);
  EventHandlers& bubbled_handlers() { return bubbled_handlers_; }
  // The position less the scaled padding.
  Rect GetContentRect() const;

 private:
  bool Attach(ControlBase* child);
  void Dispose(ControlBase* child);

  EventHandlers bubbled_handlers_;
  std::unique_ptr<Layout> layout_;
  bool auto_destroy_ = true;
  bool delayed_destroy_ = true;
  bool mouse_child_ = true;
  std::vector<ControlBase*> children_;
};

}  // namespace zuruva
