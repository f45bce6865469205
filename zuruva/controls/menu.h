// Pop-up menus. A menu is a MenuWnd, a layered top-most pop-up whose root
// is a MenuBox ("Menu"), a vertical list of MenuItems ("MenuItem"). An item
// that holds further items opens them, while the mouse rests on it or Right
// arrow is pressed on it, in a sub-menu window beside it: to the right and
// downward unless the menus already open or the monitor's edges send it to
// the left or upward. The sub-items stay children of their item, hidden
// and never painted there, and are lent to the sub-menu's list while it is
// open.
//
// Menus close on a click on an item with "autoclose" (every menu), on
// Escape or Left arrow (that menu), and when the keyboard focus moves to a
// window that is not a menu (every menu). The name of the item clicked last
// is the menu result that TrackMenu returns.
//
// The keyboard: whichever menu window has the focus, keys work in the
// newest menu of the cascade that has a lit item (the item the mouse or the
// keyboard lit last), else in the newest menu. Down and Up light the next
// or previous enabled item, round the ends; Right, Return and Space on an
// item with sub-items open its sub-menu and light the sub-menu's first
// item; Return and Space on another item choose it as a click does (menu
// result, click and selection, every menu closed unless "autoclose" is
// off); Left and Escape close the newest menu.
//
// UI thread only: the list of open menus and the menu result are plain
// process-wide state. Menu windows delete themselves after WM_NCDESTROY.
#pragma once

#include <string>
#include <vector>

#include "zuruva/controls/list_box_base.h"
#include "zuruva/controls/list_item.h"
#include "zuruva/controls/list_templates.h"

namespace zuruva {

class MenuWnd;

inline constexpr const char16_t* kMenuWindowClass = u"UI_MENU_CLASS";
inline constexpr const char16_t* kSubMenuWindowClass = u"MenuWnd";
inline constexpr const char16_t* kMenuWindowTitle = u"UI_MENU_NAME";
// The sub-menu window of an item has just opened; the item sends it.
inline constexpr int EVENT_SUBMENU = 49;

class MenuBox final : public ListBoxT<MenuBox, IMenuBox, ListBoxBase> {
 public:
  MenuBox();
  Hwnd GetHWND() override;
  // The sub-items of an item added hide inside it.
  bool Add(ControlBase* child) override;
  bool AddAt(ControlBase* child, int index) override;
};

class MenuItem final : public ListContainerElement {
 public:
  MenuItem();

  bool SetAttribute(std::u16string_view name, const char16_t* value) override;
  // A child that is a menu item is a sub-item: hidden here.
  bool Add(ControlBase* child) override;
  bool AddAt(ControlBase* child, int index) override;
  // Visibility reaches the item's own content, never its sub-items.
  void SetVisible(bool visible) override;
  void SetInternVisible(bool visible) override;
  void PaintChildren(IRender* render, const Rect& rect) override;
  // A menu item paints as a plain item, selected or not.
  void PaintStateColors(IRender* render) override;
  void PaintStateImages(IRender* render) override;
  void PaintText(IRender* render) override;
  void DoEvent(_Msg2* msg) override;
  bool OnMouseEnter(_Msg2* msg) override;
  bool OnMouseLeave(_Msg2* msg) override;
  bool OnButtonUp(_Msg2* msg) override;

  // Shows the sub-items; true when there is a sub-menu to open.
  bool PrepareSubMenu();
  void OpenSubMenu();
  // Hovering or Right arrow on an item that opens nothing closes the
  // sub-menus of its menu.
  void OpenOrCloseSubMenus();
  // What a click on the item does, from the keyboard.
  void Choose();
  MenuWnd* GetSubMenu() const { return sub_menu_; }
  void SetSubMenu(MenuWnd* menu) { sub_menu_ = menu; }
  std::vector<MenuItem*> SubItems() const;

 private:
  // The menu result and the closing of the menus after a click.
  void Chosen();

  MenuWnd* sub_menu_ = nullptr;
  bool auto_close_ = true;
  bool sub_menu_flag_ = false;
};

class MenuWnd final : public Window {
 public:
  explicit MenuWnd(IDispEvent* sink) : Window(sink) {}

  // Hides the menu and posts it WM_CLOSE; nothing once it is gone.
  void Close(int code) override;
  void OnFinalMessage(Hwnd hwnd) override;
  LResult HandleMessage(uint32_t message, WParam wparam, LParam lparam, bool& handled) override;

  // Creates and shows the sub-menu window of `owner_item`.
  void InitSubMenu(MenuItem* owner_item);
  void SetAnchor(Point anchor) { anchor_ = anchor; }
  // A top-level menu: at its anchor, kept on the anchor's monitor.
  void PlaceAtPoint();
  MenuBox* GetMenuBox() const { return menu_box_; }

  // The item lit last in this menu, by the mouse or the keyboard; null
  // when none is.
  MenuItem* GetLitItem() const;
  // Lights `item` (an item of this menu, or null) and puts out the one lit
  // before; moving away from an item closes the sub-menus it opened.
  void LightItem(MenuItem* item);
  // Lights the first enabled item.
  void LightFirstItem();

  // Every existing menu window, oldest first.
  static const std::vector<MenuWnd*>& OpenMenus();
  static void Register(MenuWnd* menu);
  // Closes, newest first, every menu (`owned_by` null) or every menu whose
  // chain of owners holds `owned_by`.
  static void CloseMenus(Hwnd owned_by);
  static std::u16string& Result();

 private:
  LResult OnCreate();
  ControlBase* BuildSubMenuRoot();
  Size MeasuredSize(Size available) const;
  void PlaceSubMenu();
  // menu_keys.cpp: true when the key was a menu key.
  bool OnMenuKey(uint32_t vk);
  // The enabled, visible item after (or before) `from`, round the ends.
  MenuItem* NextItem(MenuItem* from, bool forward) const;

  Point anchor_;
  MenuItem* owner_item_ = nullptr;
  MenuBox* menu_box_ = nullptr;
  MenuItem* lit_item_ = nullptr;
  WeakRef lit_alive_;
};

}  // namespace zuruva
