#include "zuruva/controls/list_item.h"

#include "platform/window/virtual_keys.h"
#include "zuruva/controls/list_box_base.h"
#include "zuruva/core/text_format.h"

namespace zuruva {

ListContainerElement::ListContainerElement() {
  label().set_text_style(DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOCLIP);
  SetReceivePointer(false);
}

void ListContainerElement::Select(bool select, bool notify) {
  if (IsEnabled() && select && owner_ != nullptr)
    owner_->SelectItem(index_, false, notify, true);
}

void ListContainerElement::SetFadeVisible(bool visible) {
  Base::SetFadeVisible(visible);
  if (IsVisible() || !selected())
    return;
  StoreSelected(false);
  // The list's "unselect" comes from the item at its selection: this one.
  if (owner_ != nullptr)
    owner_->SelectItem(-1, false, true, true);
}

void ListContainerElement::DoEvent(_Msg2* msg) {
  const int type = msg->type;
  if (!IsMouseEnabled() && IsMouseEvent(type)) {
    if (owner_ != nullptr)
      owner_->HandleEvent(msg);
    else
      ControlBase::DoEvent(msg);  // NOLINT(bugprone-parent-virtual-call): no button press on an item
    return;
  }
  if (type == EVENT_INTERNAL_PRESS)
    return;  // the press of a double click leaves the item as it is
  Window* window = GetWindow();
  if (type == EVENT_KEYDOWN && msg->key == vq::win::VK_RETURN && IsEnabled()) {
    if (IsActivatable() && window != nullptr)
      window->SendNotify(this, EVENT_RETURN, 0, 0);
    return;
  }
  if (type == EVENT_INTERNAL_CONTEXTMENU && IsEnabled()) {
    const WeakRef alive = GetWeakRef();
    Select(true, true);
    if (alive.expired())
      return;
    if (window != nullptr)
      window->SendNotify(this, EVENT_MENU, 0, 0);
    if (!alive.expired())
      ControlBase::Redraw(false);
    return;
  }
  if (type == EVENT_KEYDOWN && (msg->key == vq::win::VK_SPACE || msg->key == vq::win::VK_RETURN) &&
      IsKeyboardEnabled()) {
    Activate();
    return;
  }
  if (type == EVENT_INTERNAL_CONTEXTMENU) {
    if (window != nullptr)
      window->SendNotify(this, EVENT_MENU, msg->wparam, msg->lparam);
    return;
  }
  ControlBase::DoEvent(msg);  // NOLINT(bugprone-parent-virtual-call): no button press on an item
}

}  // namespace zuruva
