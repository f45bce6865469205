// Window: the keys of a dialog and the keyboard focus across activations.
//
// Return and Escape that the focus control does not use itself stand for
// the layout's default and cancel buttons ("defaultbutton",
// "cancelbutton"), as in the desktop's dialogs. A window that loses the
// native focus remembers its focus control and gives it the focus back
// when it is active again; a window with a default button and no focus
// yet gives it to that button, so Space and Return work from the start.
#include "platform/window/input.h"
#include "platform/window/virtual_keys.h"
#include "zuruva/core/control_base.h"
#include "zuruva/core/control_kinds.h"
#include "zuruva/core/window.h"

namespace zuruva {

using namespace vq::win;

ControlBase* Window::FirstShown(const std::vector<std::u16string>& names) const {
  for (const std::u16string& name : names) {
    ControlBase* control = FindControl(name);
    if (control != nullptr && control->IsVisible() && control->IsEnabled())
      return control;
  }
  return nullptr;
}

bool Window::OnDialogKey(WParam key) {
  if (key != VK_RETURN && key != VK_ESCAPE)
    return false;
  if (focus_ != nullptr && TakesDialogKey(focus_, static_cast<uint32_t>(key)))
    return false;
  ControlBase* button = key == VK_RETURN ? GetDefaultButton() : GetCancelButton();
  if (button == nullptr)
    return false;
  button->Activate();
  return true;
}

std::optional<LResult> Window::OnSetFocus(uint32_t, WParam, LParam) {
  // A click gives the focus to what it lands on.
  const bool clicking = get_key_state(VK_LBUTTON) < 0 || get_key_state(VK_RBUTTON) < 0;
  if (focus_ != nullptr || clicking) {
    last_focus_ = nullptr;
    return std::nullopt;
  }
  // Before the first paint the tree's fade-in would take the focus away
  // again: that paint gives it.
  if (!force_paint_)
    GiveFocusOnActivation();
  return std::nullopt;
}

void Window::GiveFocusOnActivation() {
  if (focus_ != nullptr || !hwnd_ || get_focus() != hwnd_)
    return;
  ControlBase* control = last_focus_ != nullptr ? last_focus_ : GetDefaultButton();
  last_focus_ = nullptr;
  if (control != nullptr && control->IsVisible() && control->IsEnabled())
    control->SetFocus();
}

}  // namespace zuruva
