#include "zuruva/controls/combo.h"

#include "platform/window/input.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "zuruva/controls/list_item.h"
#include "zuruva/core/text_format.h"

namespace zuruva {

using namespace vq::win;

Combo::Combo() : list_(std::make_unique<ListBox>()) {
  list_->SetLayout(std::make_unique<VLayout>(list_.get()));
  // The list owns the items; the pop-up only borrows the list.
  list_->SetAutoDestroy(true);
  list_->EnableScrollBar(true, false);
  list_->ApplyAttributeList(drop_box_.c_str());
  list_->internal_handlers().Add(EVENT_SELECT, MakeWeakCallback<int(_Msg2*)>(&Combo::OnListSelect, this));
}

Combo::~Combo() {
  if (drop_window_ && is_window(drop_window_)) {
    if (auto* popup = reinterpret_cast<ComboWnd*>(get_window_long_ptr(drop_window_, GWL_USERDATA)))
      popup->ForgetCombo();
    destroy_window(drop_window_);
  }
  // Items go at once, not through the cleanup of a window they left.
  list_->SetDelayedDestroy(false);
  list_.reset();
}

bool Combo::SelectItem(int index, bool notify) {
  if (index < 0 || index >= list_->GetCount() || index == selection_)
    return false;
  const int previous = selection_;
  selection_ = index;
  list_->SelectItem(index, false, false, true);
  if (Window* window = GetWindow(); notify && window != nullptr) {
    const WeakRef alive = GetWeakRef();
    window->SendNotify(this, EVENT_SELECT, static_cast<WParam>(index), previous);
    if (alive.expired())
      return true;
  }
  Redraw(false);
  return true;
}

void Combo::Activate() {
  if (!IsActivatable() || drop_window_)
    return;
  Window* window = GetWindow();
  auto* popup = new ComboWnd(this);
  const WeakRef popup_alive = popup->GetWeakRef();
  popup->SetClassName(kComboWindowClass);
  const Hwnd hwnd = popup->Create(window != nullptr ? window->GetHwnd() : Hwnd{}, kComboWindowTitle, WS_POPUP,
                                  WS_EX_LAYERED | WS_EX_TOOLWINDOW, Rect{});
  if (hwnd) {
    show_window(hwnd, SW_SHOWNOACTIVATE);
    set_foreground_window(hwnd);
    drop_window_ = hwnd;
  } else if (!popup_alive.expired()) {
    delete popup;
  }
  if (window != nullptr) {
    const WeakRef alive = GetWeakRef();
    window->SendNotify(this, EVENT_CLICK, 0, 0);
    if (alive.expired())
      return;
  }
  Redraw(false);
}

bool Combo::SetAttribute(std::u16string_view name, const char16_t* value) {
  if (value == nullptr)
    return false;
  if (name == u"dropbox") {
    drop_box_ = value;
    list_->ApplyAttributeList(value);
  } else if (name == u"vscrollbar") {
    // The list always scrolls vertically.
  } else if (name == u"dropboxsize") {
    drop_size_ = ReadSizeValue(name, value);
  } else if (name == u"textpadding") {
    text_padding_ = ReadRectValue(name, value);
    Redraw(false);
  } else {
    return BoxBase::SetAttribute(name, value);
  }
  return true;
}

ListContainerElement* Combo::GetListItemAt(int index) const {
  return dynamic_cast<ListContainerElement*>(list_->GetItemAt(index));
}

std::u16string Combo::GetText() const {
  ListContainerElement* item = selection_ >= 0 ? GetListItemAt(selection_) : nullptr;
  return item != nullptr ? item->GetTextString() : std::u16string();
}

void Combo::PaintText(IRender* render) {
  ListContainerElement* item = selection_ >= 0 ? GetListItemAt(selection_) : nullptr;
  if (item == nullptr || item->GetOwner() == nullptr)
    return;
  const std::u16string text = item->GetTextString();
  if (text.empty())
    return;
  LabelText& label = item->label();
  Rect padding = text_padding_ != Rect{} ? text_padding_ : label.text_padding();
  DpiScaleRect(padding, true);
  const Rect rect = deflate(GetPos(), padding);
  const std::u16string color = label.TextColorFor(GetState());
  render->DrawText(rect, text, GetColor(color.c_str()), label.font_id().c_str(),
                   DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS, GetDpiScale(), 255, false, false);
}

int Combo::GetCount() const { return list_->GetCount(); }

bool Combo::Add(ControlBase* child) {
  if (!static_cast<BoxBase&>(*list_).Add(child))
    return false;
  child->SetReceivePointer(true);
  selection_ = list_->GetCurSel();
  return true;
}

bool Combo::Remove(ControlBase* child) {
  const bool removed = static_cast<BoxBase&>(*list_).Remove(child);
  selection_ = list_->GetCurSel();
  return removed;
}

bool Combo::RemoveAt(int index) {
  const bool removed = list_->RemoveItemAt(index);
  selection_ = list_->GetCurSel();
  return removed;
}

void Combo::RemoveAll() {
  list_->RemoveAll();
  selection_ = -1;
  Redraw(false);
}

bool Combo::IsDroppedDown() const {
  return IsActivatable() && drop_window_ && is_window(drop_window_) && is_window_visible(drop_window_);
}

void Combo::CloseDropDown() {
  if (!IsActivatable() || !drop_window_)
    return;
  post_message(drop_window_, WM_CLOSE, 0, 0);
  Redraw(false);
}

int Combo::OnListSelect(_Msg2*) {
  const int previous = selection_;
  const WeakRef alive = GetWeakRef();
  if (drop_window_ && is_window(drop_window_)) {
    show_window(drop_window_, SW_HIDE);
    SelectItem(list_->GetCurSel(), true);
    if (alive.expired())
      return 1;
    list_->SetManager(nullptr, nullptr, false);
    post_message(drop_window_, WM_CLOSE, 0, 0);
  }
  selection_ = list_->GetCurSel();
  if (ListContainerElement* item = GetListItemAt(selection_))
    item->SetState(kStateNormal);
  if (Window* window = GetWindow())
    window->SendNotify(this, EVENT_SELECT, static_cast<WParam>(selection_), previous);
  return 1;
}

}  // namespace zuruva
