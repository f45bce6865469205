#include "zuruva/controls/virtual_items.h"

#include <algorithm>
#include <vector>

#include "zuruva/core/window.h"

namespace zuruva {

int VirtualItems::RequestCount() const {
  Window* window = list_->GetWindow();
  if (window == nullptr)
    return 0;
  int64_t count = 0;
  window->SendNotify(list_, NOTIFY_VIRTUAL_GET_COUNT, 0, reinterpret_cast<LParam>(&count));
  // Only the low 32 bits are read, as a signed count.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(count)));
}

ControlBase* VirtualItems::RequestItem() const {
  Window* window = list_->GetWindow();
  if (window == nullptr)
    return nullptr;
  IControl* made = nullptr;
  window->SendNotify(list_, NOTIFY_VIRTUAL_CREATE_ITEM, 0, reinterpret_cast<LParam>(&made));
  return ImplOf(made);
}

void VirtualItems::Bind(ControlBase* item, int index) {
  // Recorded first: a handler that selects the item it binds selects a data index.
  shown_[index] = item;
  if (Window* window = list_->GetWindow(); window != nullptr)
    window->SendNotify(list_, NOTIFY_VIRTUAL_BIND_ITEM, reinterpret_cast<WParam>(dynamic_cast<IControl*>(item)), index);
}

void VirtualItems::Release(ControlBase* item) const {
  if (Window* window = list_->GetWindow(); window != nullptr)
    window->SendNotify(list_, NOTIFY_VIRTUAL_RELEASE_ITEM, 0, reinterpret_cast<LParam>(dynamic_cast<IControl*>(item)));
}

void VirtualItems::MatchCount(int count, int capacity) {
  const int controls = list_->GetCount();
  if (count < controls) {
    for (int i = 0; i < controls - count; ++i) {
      ControlBase* first = list_->GetItemAt(0);
      if (first == nullptr)
        return;
      Release(first);
      list_->RemoveItemAt(list_->GetItemIndex(first));
    }
    return;
  }
  const int wanted = std::min(capacity, count) - controls;
  for (int i = 0; i < wanted; ++i) {
    if (ControlBase* item = RequestItem(); item != nullptr)
      list_->Add(item);
  }
}

void VirtualItems::ReleaseAll() const {
  const std::vector<ControlBase*> items = list_->children();
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    Release(*it);
}

void VirtualItems::RefreshOne(int index) {
  if (ControlBase* item = ItemFor(index))
    Bind(item, index);
}

ControlBase* VirtualItems::ItemFor(int index) const {
  const auto it = shown_.find(index);
  return it == shown_.end() ? nullptr : it->second;
}

int VirtualItems::IndexOf(const ControlBase* item) const {
  if (item == nullptr)
    return -1;
  const auto it =
      std::find_if(shown_.begin(), shown_.end(), [item](const auto& entry) { return entry.second == item; });
  return it == shown_.end() ? -1 : it->first;
}

}  // namespace zuruva
