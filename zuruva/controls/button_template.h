// ButtonTemplate<X> turns a label (X is a ControlT or BoxT) into something
// the user presses: releasing a press inside it, or Space or Return while
// it has the focus, sends the click event (39); a context-menu request
// sends "menu" (20). It can take the focus while enabled and keyboard
// enabled. Its text is centred on one line. ButtonTemplateTemplate closes
// the layer with the reserved operation of the button interfaces. UI
// thread only.
#pragma once

#include "platform/window/virtual_keys.h"
#include "zuruva/controls/label_template.h"
#include "zuruva/core/box_base.h"
#include "zuruva/core/text_format.h"
#include "zuruva/core/window.h"

namespace zuruva {

inline constexpr uint32_t kButtonTextStyle = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP | DT_END_ELLIPSIS;

template <typename X>
class ButtonTemplate : public LabelTemplateTemplate<X> {
 public:
  ButtonTemplate() { this->label().set_text_style(kButtonTextStyle); }

  void Activate() override {
    Window* window = this->GetWindow();
    if (this->IsActivatable() && window != nullptr)
      window->SendNotify(&this->Self(), EVENT_CLICK, 0, 0);
  }

  void DoEvent(_Msg2* msg) override {
    ControlBase& self = this->Self();
    if (!self.IsMouseEnabled() && IsMouseEvent(msg->type)) {
      if (self.GetParent() != nullptr)
        self.GetParent()->HandleEvent(msg);
      else
        self.ControlBase::DoEvent(msg);
      return;
    }
    if (msg->type == EVENT_KEYDOWN && (msg->key == vq::win::VK_SPACE || msg->key == vq::win::VK_RETURN) &&
        self.IsKeyboardEnabled()) {
      Activate();
      return;
    }
    if (msg->type == EVENT_INTERNAL_CONTEXTMENU) {
      // Also from a disabled button.
      if (Window* window = self.GetWindow(); window != nullptr)
        window->SendNotify(&self, EVENT_MENU, msg->wparam, msg->lparam);
      return;
    }
    X::DoEvent(msg);
  }

  bool CanFocus() const override { return this->IsKeyboardEnabled() && this->IsEnabled(); }
};

template <typename X>
class ButtonTemplateTemplate : public ButtonTemplate<X> {
 public:
  virtual void Reserved() {}
};

}  // namespace zuruva
