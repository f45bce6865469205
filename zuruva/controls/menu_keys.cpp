// Menus by keyboard: the lit item of each menu, and the keys that move it,
// open sub-menus, choose items and close menus.
#include <algorithm>
#include <vector>

#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "zuruva/controls/menu.h"

namespace zuruva {

using namespace vq::win;

namespace {

constexpr int kCloseCode = 1;

bool IsMenuKey(uint32_t vk) {
  return vk == VK_DOWN || vk == VK_UP || vk == VK_RIGHT || vk == VK_LEFT || vk == VK_ESCAPE || vk == VK_RETURN ||
         vk == VK_SPACE;
}

// The menus a user sees, oldest first: a closed menu hides at once but
// lives until its posted WM_CLOSE.
std::vector<MenuWnd*> ShownMenus() {
  std::vector<MenuWnd*> shown;
  for (MenuWnd* menu : MenuWnd::OpenMenus()) {
    if (menu != nullptr && is_window_visible(menu->GetHwnd()))
      shown.push_back(menu);
  }
  return shown;
}

}  // namespace

MenuItem* MenuWnd::GetLitItem() const { return lit_alive_.expired() ? nullptr : lit_item_; }

void MenuWnd::LightItem(MenuItem* item) {
  MenuItem* old = GetLitItem();
  lit_item_ = item;
  lit_alive_ = item != nullptr ? item->GetWeakRef() : WeakRef();
  if (old != nullptr && old != item) {
    if (old->GetSubMenu() != nullptr)
      CloseMenus(GetHwnd());
    if (old->GetState() == kStateHot)
      old->SetState(kStateNormal);
  }
  if (item == nullptr || !item->IsEnabled())
    return;
  if (item->GetState() != kStateHot)
    item->SetState(kStateHot);
  if (menu_box_ != nullptr && item->GetOwner() == menu_box_)
    menu_box_->EnsureVisible(item->GetIndex());
}

void MenuWnd::LightFirstItem() { LightItem(NextItem(nullptr, true)); }

MenuItem* MenuWnd::NextItem(MenuItem* from, bool forward) const {
  if (menu_box_ == nullptr)
    return nullptr;
  std::vector<MenuItem*> items;
  for (ControlBase* child : menu_box_->children()) {
    auto* item = dynamic_cast<MenuItem*>(child);
    if (item != nullptr && item->IsVisible() && item->IsEnabled())
      items.push_back(item);
  }
  if (items.empty())
    return nullptr;
  const auto at = std::find(items.begin(), items.end(), from);
  if (at == items.end())
    return forward ? items.front() : items.back();
  const auto count = static_cast<ptrdiff_t>(items.size());
  const ptrdiff_t next = ((at - items.begin()) + (forward ? 1 : -1) + count) % count;
  return items[static_cast<size_t>(next)];
}

bool MenuWnd::OnMenuKey(uint32_t vk) {
  if (!IsMenuKey(vk))
    return false;
  const std::vector<MenuWnd*> menus = ShownMenus();
  if (menus.empty())
    return false;
  if (vk == VK_ESCAPE || vk == VK_LEFT) {
    menus.back()->Close(kCloseCode);
    return true;
  }
  MenuWnd* target = menus.back();
  for (auto it = menus.rbegin(); it != menus.rend(); ++it) {
    if ((*it)->GetLitItem() != nullptr) {
      target = *it;
      break;
    }
  }
  MenuItem* item = target->GetLitItem();
  if (vk == VK_DOWN || vk == VK_UP) {
    if (MenuItem* next = target->NextItem(item, vk == VK_DOWN))
      target->LightItem(next);
    return true;
  }
  if (item == nullptr || !item->IsEnabled())
    return true;
  if (item->PrepareSubMenu()) {
    item->OpenSubMenu();  // nothing when it is open
    if (MenuWnd* sub = item->GetSubMenu(); sub != nullptr && sub->GetLitItem() == nullptr)
      sub->LightFirstItem();
  } else if (vk == VK_RIGHT) {
    item->OpenOrCloseSubMenus();
  } else {
    item->Choose();
  }
  return true;
}

}  // namespace zuruva
