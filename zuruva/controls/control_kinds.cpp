// The window's questions about control classes (core/control_kinds.h).
#include "zuruva/core/control_kinds.h"

#include "zuruva/controls/buttons.h"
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

bool KeepsTabKey(const ControlBase* control, bool backward) {
  const auto* edit = dynamic_cast<const RichEdit*>(control);
  return edit != nullptr && edit->WantsTab() && (!backward || (edit->style() & ES_MULTILINE) != 0);
}

}  // namespace zuruva
