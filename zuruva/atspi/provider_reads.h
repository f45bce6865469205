// What the accessibility bridge asks of the automation providers, in one
// call on the UI thread per question: an element's state at a glance, its
// children, and text made fit for the bus.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuruva_automation.h"

namespace zuruva::atspi {

// A provider found while walking the tree: its identity (the IUnknown,
// not owned) and one owned reference of its simple interface.
struct FoundProvider {
  IUnknown* identity = nullptr;
  IRawElementProviderSimple* simple = nullptr;
};

struct ElementState {
  bool alive = false;  // false once the window or control is gone
  int32_t control_type = 0;
  std::u16string name;
  bool enabled = false;
  bool focusable = false;
  bool focused = false;
  bool offscreen = true;
  bool password = false;
  std::optional<ToggleState> toggle;
  bool invokable = false;
  bool has_value = false;
  bool value_read_only = true;
  UiaRect bounds;       // screen pixels
  UiaRect root_bounds;  // of the element's window
};

ElementState ReadState(IRawElementProviderSimple* provider);
// The Name property alone; empty when there is none or the owner is gone.
std::u16string ReadName(IRawElementProviderSimple* provider);
// The children in order (Navigate: first child, then next siblings).
std::vector<FoundProvider> ReadChildren(IRawElementProviderSimple* provider);
// The Value pattern's text; nullopt without one or when it refuses.
std::optional<std::u16string> ReadValue(IRawElementProviderSimple* provider);
// Toggle, else Invoke (a check box has both, and only Toggle changes it).
// False when the element has neither.
bool Activate(IRawElementProviderSimple* provider);
bool WriteValue(IRawElementProviderSimple* provider, const std::u16string& text);
// The identity of a provider plus a reference, for a caller that has one.
FoundProvider Adopt(IRawElementProviderSimple* owned);

// UTF-8 for the bus: unpaired surrogates and NULs become U+FFFD, since the
// bus refuses strings that are not valid UTF-8 or hold a NUL.
std::string BusText(std::u16string_view text);

}  // namespace zuruva::atspi
