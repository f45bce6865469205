// The pressable controls: buttons, check boxes and options, each as a
// control and as a box with children (the text lies under the children),
// and the progress bar. Created by the layout builder's factory or with
// new; owned by the box they are added to.
#pragma once

#include "zuruva/controls/control_templates.h"
#include "zuruva/controls/option_template.h"
#include "zuruva/controls/progress_template.h"

namespace zuruva {

class Button final : public ButtonTemplateTemplate<ControlT<Button, IButton, ControlBase>> {};

class ButtonBox final : public ButtonTemplateTemplate<BoxT<ButtonBox, IButtonBox, BoxBase>> {};

class CheckBox final : public CheckBoxTemplateTemplate<ControlT<CheckBox, ICheckBox, ControlBase>> {};

class CheckBoxBox final : public CheckBoxTemplateTemplate<BoxT<CheckBoxBox, ICheckBoxBox, BoxBase>> {};

class Option final : public OptionTemplate<ControlT<Option, IOption, ControlBase>> {};

class OptionBox final : public OptionTemplate<BoxT<OptionBox, IOptionBox, BoxBase>> {};

class Progress final : public ProgressTemplate<ControlT<Progress, IProgress, ControlBase>> {};

}  // namespace zuruva
