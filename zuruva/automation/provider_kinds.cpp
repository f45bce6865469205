// Which provider each control class gets, and the owners' side of the
// providers' lifetime (core/accessible.h).
#include "zuruva/core/accessible.h"

#include "zuruva/automation/control_providers.h"
#include "zuruva/automation/window_provider.h"
#include "zuruva/controls/basic_controls.h"
#include "zuruva/controls/buttons.h"
#include "zuruva/controls/circle_progress.h"
#include "zuruva/controls/combo.h"
#include "zuruva/controls/hot_key.h"
#include "zuruva/controls/list_item.h"
#include "zuruva/controls/rich_edit.h"
#include "zuruva/controls/ring_chart.h"
#include "zuruva/controls/slider.h"

namespace zuruva {

namespace {

template <typename... T>
bool IsOneOf(const ControlBase* control) {
  return ((dynamic_cast<const T*>(control) != nullptr) || ...);
}

}  // namespace

IRawElementProviderSimple* CreateControlProvider(ControlBase* control) {
  // Most derived families first: check boxes and items are buttons too.
  if (IsOneOf<RichEdit>(control))
    return new richedit_provider(control);
  if (IsOneOf<Combo>(control))
    return new combo_provider(control);
  if (IsOneOf<CheckBox, CheckBoxBox, Option, OptionBox, ListContainerElement>(control))
    return new checkbox_provider(control);
  if (IsOneOf<Button, ButtonBox>(control))
    return new button_provider(control);
  if (IsOneOf<Label, LabelBox, Progress, RingChart, RingChartBox, CircleProgress, Slider, HotKey>(control))
    return new label_provider(control);
  if (IsOneOf<BoxBase>(control))
    return new box_provider(control);
  return new control_provider(control);
}

IRawElementProviderSimple* CreateWindowProvider(Window* window) { return new window_provider(window); }

void DetachProvider(IRawElementProviderSimple* provider) {
  if (provider == nullptr)
    return;
  if (auto* control = dynamic_cast<control_provider*>(provider); control != nullptr)
    control->SetControl(nullptr);
  else if (auto* window = dynamic_cast<window_provider*>(provider); window != nullptr)
    window->SetWindow(nullptr);
  provider->Release();
}

}  // namespace zuruva
