// The window's questions about control classes (core/control_kinds.h).
#include "zuruva/core/control_kinds.h"

#include "platform/window/virtual_keys.h"
#include "zuruva/controls/buttons.h"
#include "zuruva/controls/hot_key.h"
#include "zuruva/controls/list_item.h"
#include "zuruva/controls/rich_edit.h"
#include "zuruva/controls/scroll_bar.h"

namespace zuruva {

bool IsButtonControl(const ControlBase* control) { return dynamic_cast<const Button*>(control) != nullptr; }

bool TakesClicksInCaption(const ControlBase* control) {
  // An Option is not among them: one in the caption band drags the window.
  return dynamic_cast<const Button*>(control) != nullptr || dynamic_cast<const ButtonBox*>(control) != nullptr ||
         dynamic_cast<const CheckBox*>(control) != nullptr || dynamic_cast<const CheckBoxBox*>(control) != nullptr ||
         dynamic_cast<const OptionBox*>(control) != nullptr || dynamic_cast<const ScrollBar*>(control) != nullptr ||
         dynamic_cast<const ListContainerElement*>(control) != nullptr;
}

bool KeepsTabKey(const ControlBase* control) {
  // A one-line edit passes Tab on, as the desktop's entries do; a
  // read-only text has nothing to type it into.
  const auto* edit = dynamic_cast<const RichEdit*>(control);
  return edit != nullptr && edit->WantsTab() && (edit->style() & ES_MULTILINE) != 0 && !edit->IsReadOnly();
}

bool TakesDialogKey(const ControlBase* control, uint32_t key) {
  if (control == nullptr)
    return false;
  if (dynamic_cast<const HotKey*>(control) != nullptr)
    return true;  // it records whatever is pressed
  if (key != vq::win::VK_RETURN)
    return false;
  if (const auto* edit = dynamic_cast<const RichEdit*>(control); edit != nullptr)
    return !edit->IsReadOnly();
  const bool button =
      dynamic_cast<const IButton*>(control) != nullptr || dynamic_cast<const IButtonBox*>(control) != nullptr;
  return button && control->IsKeyboardEnabled();
}

}  // namespace zuruva
