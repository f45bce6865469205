// MenuWnd: creating, sizing and placing menu windows, the cascade of
// sub-menus, the close rules, and the public CreateMenu, CreateMenuItem and
// TrackMenu.
#include <algorithm>

#include "platform/window/input.h"
#include "platform/window/message_queue.h"
#include "platform/window/screen.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "zuruva/controls/menu.h"
#include "zuruva/core/layout.h"
#include "zuruva/core/layout_builder.h"
#include "zuruva/core/window_messages.h"

namespace zuruva {

using namespace vq::win;

namespace {

constexpr uint32_t kMenuExStyle = WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
constexpr int kCloseCode = 1;
constexpr int kUnbounded = 99999;

std::vector<MenuWnd*>& Menus() {
  static std::vector<MenuWnd*> menus;
  return menus;
}

Rect Shrunk(const Rect& r, const Rect& m) {
  return Rect{r.left + m.left, r.top + m.top, r.right - m.right, r.bottom - m.bottom};
}

MonitorInfo MonitorOf(Monitor monitor) {
  MonitorInfo info;
  get_monitor_info(monitor, &info);
  return info;
}

// Whether `owner` is in the chain of owners of `hwnd`.
bool OwnedBy(Hwnd hwnd, Hwnd owner) {
  for (Hwnd h = get_parent(hwnd); h; h = get_parent(h)) {
    if (h == owner)
      return true;
  }
  return false;
}

}  // namespace

const std::vector<MenuWnd*>& MenuWnd::OpenMenus() { return Menus(); }

void MenuWnd::Register(MenuWnd* menu) { Menus().push_back(menu); }

std::u16string& MenuWnd::Result() {
  static std::u16string result;
  return result;
}

void MenuWnd::CloseMenus(Hwnd owned_by) {
  const std::vector<MenuWnd*> menus = Menus();  // closing changes nothing now, but stay safe
  for (auto it = menus.rbegin(); it != menus.rend(); ++it) {
    if (!owned_by || OwnedBy((*it)->GetHwnd(), owned_by))
      (*it)->Close(kCloseCode);
  }
}

void MenuWnd::Close(int code) {
  if (!is_window(GetHwnd()))
    return;
  show_window(GetHwnd(), SW_HIDE);
  PostMessage(WM_CLOSE, static_cast<WParam>(code), 0);
}

void MenuWnd::InitSubMenu(MenuItem* owner_item) {
  owner_item_ = owner_item;
  const Window* parent = owner_item->GetWindow();
  SetXmlDir(parent->GetXmlDir().c_str());
  SetXmlFile(parent->GetXmlFile().c_str());
  SetClassName(kSubMenuWindowClass);
  Register(this);
  const WeakRef alive = GetWeakRef();
  const Hwnd hwnd = Create(parent->GetHwnd(), kMenuWindowTitle, WS_POPUP, kMenuExStyle, Rect{});
  if (hwnd)
    show_window(hwnd, SW_SHOWNOACTIVATE);
  else if (!alive.expired())
    delete this;  // never created: no final message will come
}

LResult MenuWnd::HandleMessage(uint32_t message, WParam wparam, LParam lparam, bool& handled) {
  switch (message) {
    case WM_CREATE: handled = true; return OnCreate();
    case WM_KEYDOWN:
      if (OnMenuKey(static_cast<uint32_t>(wparam))) {
        handled = true;
        return 0;
      }
      break;
    case WM_KILLFOCUS: {
      handled = true;
      const Hwnd to{static_cast<uint64_t>(wparam)};
      const auto& menus = Menus();
      if (!std::any_of(menus.begin(), menus.end(), [to](MenuWnd* m) { return to && m->GetHwnd() == to; }))
        CloseMenus(Hwnd{});
      return 0;
    }
    case WM_CLOSE:
      // The owner item takes its lent sub-items back into its own window.
      if (owner_item_ != nullptr && owner_item_->GetWindow() != nullptr) {
        owner_item_->SetManager(owner_item_->GetWindow(), owner_item_->ControlBase::GetParent(), false);
        owner_item_->SetPos(owner_item_->ControlBase::GetPos());
      }
      break;
    default: break;
  }
  return Window::HandleMessage(message, wparam, lparam, handled);
}

void MenuWnd::OnFinalMessage(Hwnd hwnd) {
  std::erase(Menus(), this);
  if (owner_item_ != nullptr) {
    auto* list = dynamic_cast<MenuBox*>(owner_item_->ControlBase::GetParent());
    for (MenuItem* item : owner_item_->SubItems()) {
      item->SetManager(owner_item_->GetWindow(), owner_item_, false);
      item->SetOwner(list);
      item->SetFadeVisible(false);
      item->SetInternVisible(false);
      if (item->GetState() == kStateHot)
        item->SetState(kStateNormal);  // lit here, not when it shows again
    }
    owner_item_->SetSubMenu(nullptr);
    _Msg2 leave{};
    owner_item_->OnMouseLeave(&leave);
    // Closed from the keyboard: the item stays the lit one of its menu.
    if (auto* parent = dynamic_cast<MenuWnd*>(owner_item_->GetWindow());
        parent != nullptr && parent->GetLitItem() == owner_item_)
      parent->LightItem(owner_item_);
  }
  Window::OnFinalMessage(hwnd);
}

ControlBase* MenuWnd::BuildSubMenuRoot() {
  auto* box = new MenuBox();
  box->SetAutoDestroy(false);
  for (MenuItem* item : owner_item_->SubItems())
    box->Add(item);
  // The sub-menu's list looks like the list of its parent menu.
  if (const ControlBase* parent_list = owner_item_->ControlBase::GetParent()) {
    for (const auto& [name, value] : parent_list->GetAttributeList())
      box->SetAttribute(name, value.c_str());
    // Kept, so a sub-menu of this one looks the same at any depth.
    box->SetAttributeList(parent_list->GetAttributeList());
  }
  menu_box_ = box;
  Window* parent = owner_item_->GetWindow();
  if (parent->HasShadow()) {
    box->ControlBase::SetBorderRound(parent->GetShadowRound());
    shadow() = parent->shadow();
  } else {
    SetShadowAttached(false);
  }
  return box;
}

LResult MenuWnd::OnCreate() {
  InitRenderForHwnd();
  ControlBase* root = nullptr;
  if (owner_item_ != nullptr) {
    root = BuildSubMenuRoot();
  } else {
    root = LoadWindowXml((GetXmlDir() + GetXmlFile()).c_str(), this);
    if (root == nullptr)
      return -1;
    menu_box_ = dynamic_cast<MenuBox*>(root);
  }
  if (HasShadow())
    root = shadow().WrapRoot(root);
  AttachRoot(root);
  const Size size = MeasuredSize(Size{kUnbounded, kUnbounded});
  move_window(GetHwnd(), 0, 0, size.cx, size.cy, false);
  if (owner_item_ != nullptr)
    PlaceSubMenu();
  else
    PlaceAtPoint();
  return 0;
}

Size MenuWnd::MeasuredSize(Size available) const {
  ControlBase* root = GetRoot();
  if (root->GetScaledWidth() == kSizeAuto || root->GetScaledHeight() == kSizeAuto)
    return ClampSizeToLimits(*root, root->EstimateSize(available));
  return Size{root->GetScaledWidth(), root->GetScaledHeight()};
}

void MenuWnd::PlaceAtPoint() {
  const MonitorInfo monitor = MonitorOf(monitor_from_point(anchor_, MONITOR_DEFAULTTOPRIMARY));
  const Size size = MeasuredSize(Size{monitor.work.width(), monitor.work.height()});
  const Rect s = GetScaledShadowBox();
  const int w = size.cx - s.left - s.right;
  const int h = size.cy - s.top - s.bottom;
  int x = std::max(std::min(anchor_.x, monitor.monitor.right - w), monitor.monitor.left);
  int y = std::max(std::min(anchor_.y, monitor.monitor.bottom - h), monitor.monitor.top);
  set_window_pos(GetHwnd(), HWND_TOPMOST, x - s.left, y - s.top, w + s.left + s.right, h + s.top + s.bottom,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
  set_foreground_window(GetHwnd());
}

void MenuWnd::PlaceSubMenu() {
  Window* parent = owner_item_->GetWindow();
  const Rect item_pos = owner_item_->GetScrolledPos();
  Point item[2] = {{item_pos.left, item_pos.top}, {item_pos.right, item_pos.bottom}};
  map_window_points(parent->GetHwnd(), Hwnd{}, item, 2);
  const int item_top = item[0].y;
  const int item_bottom = item[1].y;
  // The monitor of the item, so the cascade turns at the edge the user
  // sees instead of running on to a neighbouring monitor.
  const MonitorInfo monitor =
      MonitorOf(monitor_from_rect(Rect{item[0].x, item[0].y, item[1].x, item[1].y}, MONITOR_DEFAULTTONEAREST));
  const Size size = MeasuredSize(Size{monitor.work.width(), monitor.work.height()});
  const Rect s = GetScaledShadowBox();
  const int w = size.cx - s.left - s.right;
  const int h = size.cy - s.top - s.bottom;
  Rect p;
  get_window_rect(parent->GetHwnd(), &p);
  p = Shrunk(p, parent->GetScaledShadowBox());
  // How far the first sub-item lies below the list's top, and the last one
  // above its bottom.
  const int count = menu_box_->GetCount();
  const Rect padding = menu_box_->GetLayout()->GetScaledPadding();
  const int top_inset = padding.top + (count > 0 ? menu_box_->BoxBase::GetItemAt(0)->GetScaledMargin().top : 0);
  const int bottom_inset =
      padding.bottom + (count > 1 ? menu_box_->BoxBase::GetItemAt(count - 1)->GetScaledMargin().bottom : 0);

  Rect r{p.right, item_top - top_inset, p.right + w, item_top - top_inset + h};
  auto go_up = [&] { r.bottom = item_bottom + bottom_inset, r.top = r.bottom - h; };
  auto go_left = [&] { r.left = p.left - w, r.right = p.left; };
  auto go_right = [&] { r.left = p.right, r.right = p.right + w; };
  // The cascade keeps the direction of the menus already open.
  for (MenuWnd* menu : Menus()) {
    if (menu == nullptr || menu == this)
      continue;
    // The visible menu: a shadow margin reaching past the parent's edge
    // must not hide that the menu lies beside it.
    Rect m;
    get_window_rect(menu->GetHwnd(), &m);
    m = Shrunk(m, menu->GetScaledShadowBox());
    const bool below = m.top >= p.bottom;
    const bool beside = m.left >= p.right;
    if (menu == parent) {
      if (below)
        go_up();
      break;
    }
    if (below) {
      go_up();
      beside ? go_left() : go_right();
      break;
    }
    if (beside) {
      go_left();
      break;
    }
  }
  const Rect& screen = monitor.monitor;
  if (r.left < screen.left)
    go_right();
  if (r.right > screen.right)
    go_left();
  if (r.top < screen.top)
    r.top = item_top - top_inset, r.bottom = r.top + h;
  if (r.bottom > screen.bottom)
    r.bottom = r.top + (item_bottom - item_top) + 2 * bottom_inset, r.top = r.bottom - h;
  set_window_pos(GetHwnd(), HWND_TOPMOST, r.left - s.left, r.top - s.top, r.width() + s.left + s.right,
                 r.height() + s.top + s.bottom, SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

IMenuBox* CreateMenu(const char16_t* folder, const char16_t* file, IDispEvent* sink, Hwnd parent) {
  if (file == nullptr)
    return nullptr;
  auto* menu = new MenuWnd(sink);
  menu->SetXmlDir(folder != nullptr ? folder : u"");
  menu->SetXmlFile(file);
  menu->SetClassName(kMenuWindowClass);
  MenuWnd::Register(menu);
  const WeakRef alive = menu->GetWeakRef();
  const Hwnd hwnd = menu->Create(parent, kMenuWindowTitle, WS_POPUP, kMenuExStyle, Rect{});
  if (!hwnd) {
    if (!alive.expired()) {
      std::erase(Menus(), menu);
      delete menu;
    }
    return nullptr;
  }
  MenuBox* box = menu->GetMenuBox();
  if (box == nullptr) {
    // A layout whose root is no "Menu" would show a menu nothing can reach.
    destroy_window(hwnd);
    return nullptr;
  }
  return box;
}

IBox* CreateMenuItem(const char16_t* folder, const char16_t* file) {
  if (folder == nullptr || file == nullptr)
    return new MenuItem();
  std::u16string path = folder;
  path += u"\\";
  path += file;
  return LoadXml(path.c_str());
}

const char16_t* TrackMenu(IMenuBox* menu, int, int x, int y, Hwnd, int) {
  std::u16string& result = MenuWnd::Result();
  result.clear();
  const Hwnd hwnd = menu != nullptr ? menu->GetHWND() : Hwnd{};
  auto* window =
      hwnd ? dynamic_cast<MenuWnd*>(reinterpret_cast<Window*>(get_window_long_ptr(hwnd, GWL_USERDATA))) : nullptr;
  if (window == nullptr)
    return result.c_str();
  window->SetAnchor(Point{x, y});
  window->PlaceAtPoint();
  show_window(hwnd, SW_SHOWNOACTIVATE);
  Msg msg;
  while (is_window(hwnd)) {
    const int32_t got = get_message(&msg, Hwnd{}, 0, 0);
    if (got == -1)
      continue;
    if (got == 0) {
      // The application's own loop must still see it and end.
      post_quit_message(static_cast<int32_t>(msg.wparam));
      break;
    }
    translate_message(&msg);
    dispatch_message(&msg);
    if (msg.message == WM_CLOSE && msg.hwnd == hwnd)
      break;
  }
  return MenuWnd::Result().c_str();
}

}  // namespace zuruva
