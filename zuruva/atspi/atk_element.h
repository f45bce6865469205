// The ATK objects of the bridge: one per automation provider, plus the
// application object at the root. They live on the bridge's GLib thread;
// every question to a provider is carried to the UI thread.
#pragma once

#include <atk/atk.h>

#include <string>
#include <vector>

#include "zuruva/atspi/provider_reads.h"

namespace zuruva::atspi {

class UiCaller;

// What the elements need of the bridge (GLib thread).
class ElementTree {
 public:
  virtual UiCaller& Ui() = 0;
  // The children of an element (borrowed references).
  virtual std::vector<AtkObject*> ChildrenOf(AtkObject* element) = 0;

 protected:
  ~ElementTree() = default;
};

// Takes over the reference in `found`. The element's interfaces follow the
// provider's patterns: Action for Invoke or Toggle, else Text and
// EditableText for Value.
AtkObject* NewProviderElement(ElementTree& tree, FoundProvider found, const ElementState& state);
AtkObject* NewApplicationElement(ElementTree& tree, const std::string& name);

// The provider of an element; null for the application.
IRawElementProviderSimple* ProviderOf(AtkObject* element);

// The role of a control type.
AtkRole RoleOf(int32_t control_type, bool password);

}  // namespace zuruva::atspi
