// The list of a menu and its items: sub-items hidden in their item, the
// sub-menu opened by hover or Right arrow, and the click that records the
// menu result and closes the menus.
#include "platform/window/message_queue.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "zuruva/controls/menu.h"
#include "zuruva/core/layout.h"
#include "zuruva/core/skin_errors.h"
#include "zuruva/core/window_messages.h"

namespace zuruva {

namespace {

MenuItem* AsMenuItem(ControlBase* control) { return dynamic_cast<MenuItem*>(control); }

// An item's sub-items stay hidden in it until its sub-menu opens.
void HideSubItems(ControlBase* child) {
  if (MenuItem* item = AsMenuItem(child)) {
    for (MenuItem* sub : item->SubItems())
      sub->SetInternVisible(false);
  }
}

// The item's own content (not its sub-items) shows as the item does.
void MatchContentVisibility(MenuItem& item) {
  for (ControlBase* child : item.children()) {
    // A box holds no null child (Attach refuses one): a null cast only says
    // the child is no menu item, which the analyser takes for a null child.
    if (AsMenuItem(child) == nullptr)
      child->SetInternVisible(item.IsVisible());  // NOLINT(clang-analyzer-core.CallAndMessage)
  }
}

}  // namespace

MenuBox::MenuBox() {
  ControlBase::SetWidth(kSizeAuto, true);
  ControlBase::SetHeight(kSizeAuto, true);
  SetLayout(std::make_unique<VLayout>(this));
}

Hwnd MenuBox::GetHWND() {
  Window* window = GetWindow();
  return window != nullptr ? window->GetHwnd() : Hwnd{};
}

bool MenuBox::Add(ControlBase* child) {
  HideSubItems(child);
  return ListBoxBase::Add(child);
}

bool MenuBox::AddAt(ControlBase* child, int index) {
  HideSubItems(child);
  return ListBoxBase::AddAt(child, index);
}

MenuItem::MenuItem() { ControlBase::SetHeight(30, true); }

std::vector<MenuItem*> MenuItem::SubItems() const {
  std::vector<MenuItem*> items;
  for (ControlBase* child : children()) {
    if (MenuItem* item = AsMenuItem(child))
      items.push_back(item);
  }
  return items;
}

bool MenuItem::SetAttribute(std::u16string_view name, const char16_t* value) {
  if (value == nullptr)
    return false;
  if (name == u"autoclose")
    auto_close_ = ReadIntValue(name, value) != 0;
  else if (name == u"submenu")
    sub_menu_flag_ = ReadIntValue(name, value) != 0;
  else
    return ListContainerElement::SetAttribute(name, value);
  return true;
}

bool MenuItem::Add(ControlBase* child) {
  if (child == nullptr)
    return false;
  if (AsMenuItem(child) != nullptr)
    child->SetInternVisible(false);
  return BoxBase::Add(child);
}

bool MenuItem::AddAt(ControlBase* child, int index) {
  if (child == nullptr)
    return false;
  if (AsMenuItem(child) != nullptr)
    child->SetInternVisible(false);
  return BoxBase::AddAt(child, index);
}

void MenuItem::SetVisible(bool visible) {
  // Not the box's walk: the item's own content follows it, its sub-items not.
  ControlBase::SetVisible(visible);  // NOLINT(bugprone-parent-virtual-call)
  MatchContentVisibility(*this);
}

void MenuItem::SetInternVisible(bool visible) {
  ControlBase::SetInternVisible(visible);  // NOLINT(bugprone-parent-virtual-call): as above
  MatchContentVisibility(*this);
}

void MenuItem::PaintChildren(IRender* render, const Rect& rect) {
  if (intersect(rect, ControlBase::GetPos()).empty())
    return;
  for (ControlBase* child : children()) {
    if (child->IsVisible() && AsMenuItem(child) == nullptr)
      child->DoPaint(render, rect);
  }
}

// A menu item paints its states as a plain control, without a check box's.
void MenuItem::PaintStateColors(IRender* render) {
  ControlBase::PaintStateColors(render);  // NOLINT(bugprone-parent-virtual-call)
}
void MenuItem::PaintStateImages(IRender* render) {
  ControlBase::PaintStateImages(render);  // NOLINT(bugprone-parent-virtual-call)
}
void MenuItem::PaintText(IRender* render) { label().PaintText(*this, render); }

bool MenuItem::PrepareSubMenu() {
  const std::vector<MenuItem*> items = SubItems();
  for (MenuItem* item : items) {
    item->SetFadeVisible(true);
    item->SetInternVisible(true);
  }
  return !items.empty() || sub_menu_flag_;
}

void MenuItem::OpenSubMenu() {
  Window* window = GetWindow();
  if (sub_menu_ != nullptr || window == nullptr)
    return;
  IDispEvent* sink = nullptr;
  vq::win::send_message(window->GetHwnd(), UIM_DISPEVENT, 0, reinterpret_cast<LParam>(&sink));
  auto* menu = new MenuWnd(sink);
  sub_menu_ = menu;
  // The sub-menus already open from this menu make way.
  MenuWnd::CloseMenus(window->GetHwnd());
  const WeakRef alive = GetWeakRef();
  menu->InitSubMenu(this);
  if (!alive.expired() && GetWindow() != nullptr)
    GetWindow()->SendNotify(this, EVENT_SUBMENU, 0, 0);
}

void MenuItem::OpenOrCloseSubMenus() {
  if (PrepareSubMenu())
    OpenSubMenu();
  else if (GetWindow() != nullptr)
    MenuWnd::CloseMenus(GetWindow()->GetHwnd());
}

bool MenuItem::OnMouseEnter(_Msg2* msg) {
  ControlBase::OnMouseEnter(msg);
  if (GetOwner() == nullptr)
    return true;
  // The keyboard goes on from the item the mouse lit.
  if (auto* menu = dynamic_cast<MenuWnd*>(GetWindow()); menu != nullptr && IsEnabled())
    menu->LightItem(this);
  if (IsEnabled() && sub_menu_ == nullptr)
    OpenOrCloseSubMenus();
  return false;
}

bool MenuItem::OnMouseLeave(_Msg2* msg) {
  if (sub_menu_ != nullptr)
    return false;  // the item stays hot while its sub-menu is open
  return ControlBase::OnMouseLeave(msg);
}

void MenuItem::DoEvent(_Msg2* msg) {
  const int type = msg->type;
  if (!IsMouseEnabled() && IsMouseEvent(type)) {
    if (BoxBase* parent = ControlBase::GetParent(); parent != nullptr)
      parent->HandleEvent(msg);
    else
      ControlBase::DoEvent(msg);  // NOLINT(bugprone-parent-virtual-call): handed on as a plain control
    return;
  }
  if (IsEnabled() && IsKeyboardEnabled() && type == EVENT_KEYDOWN && msg->key == vq::win::VK_RIGHT) {
    if (GetOwner() != nullptr && sub_menu_ == nullptr)
      OpenOrCloseSubMenus();
    return;
  }
  ListContainerElement::DoEvent(msg);
}

bool MenuItem::OnButtonUp(_Msg2* msg) {
  if (!IsEnabled())
    return false;
  Window* window = GetWindow();
  const WeakRef window_alive = window != nullptr ? window->GetWeakRef() : WeakRef();
  const WeakRef alive = GetWeakRef();
  const bool result = ControlBase::OnButtonUp(msg);
  if (window == nullptr || window_alive.expired() || alive.expired())
    return false;
  if (sub_menu_ != nullptr)
    return false;
  Chosen();
  return result;
}

void MenuItem::Choose() {
  if (!IsEnabled())
    return;
  const WeakRef alive = GetWeakRef();
  Activate();  // the click and the selection in its list
  if (!alive.expired())
    Chosen();
}

void MenuItem::Chosen() {
  MenuWnd::Result() = GetName();
  if (auto_close_)
    MenuWnd::CloseMenus(Hwnd{});
}

}  // namespace zuruva
