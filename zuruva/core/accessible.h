// The accessibility providers of windows and controls, as the core sees
// them: made and detached by zuruva/automation, which knows the provider
// classes (zuruva_automation.h).
#pragma once

namespace zuruva {

class ControlBase;
class IRawElementProviderSimple;
class Window;

// A new provider (one reference, for the owner) of the kind the control's
// class asks for.
IRawElementProviderSimple* CreateControlProvider(ControlBase* control);
IRawElementProviderSimple* CreateWindowProvider(Window* window);
// The owner is going away: the provider forgets it, answers
// UIA_E_ELEMENTNOTAVAILABLE from now on, and the owner's reference is
// released.
void DetachProvider(IRawElementProviderSimple* provider);

}  // namespace zuruva
