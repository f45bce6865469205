// The XML layout builder: turns a layout document into a control tree.
//
// Each element names a control class by its tag (the factory); its
// attributes are applied in document order with SetAttribute and kept, with
// the tag, for cloning; its child elements become the control's children,
// each added to its box only once its own subtree is complete. "Event" and
// "BubbledEvent" elements bind the enclosing control to change other
// controls when an event happens; they create nothing.
//
// A layout is outside input (a skin can be damaged). What cannot be used is
// reported (skin_errors.h) and skipped, and the rest is built: an unknown
// tag drops its element with its subtree, an unknown attribute or a bad
// number is ignored (the number reads as far as its digits go), controls
// inside a control that is not a box are dropped, elements nested deeper
// than kMaxLayoutDepth are dropped, and top-level controls other than the
// one returned are deleted. UI thread only.
#pragma once

#include "zuruva/core/control_base.h"
#include "zuruva/core/xml_document.h"

namespace zuruva {

inline constexpr int kMaxLayoutDepth = 64;

// A new control for a tag (exact match), or null for an unknown tag.
ControlBase* CreateControlByTag(const char16_t* tag);

// Builds the child elements of `element` into `parent` (or, without one, as
// free controls) and returns the control made for the last of them (null
// when that one could not be made). `source` names the layout in reports.
ControlBase* BuildChildren(const XmlElement& element, Window* window, ControlBase* parent,
                           std::u16string_view source = {});

// The root control of a window layout (a path as LoadXmlDocument takes it);
// null for a null path or window, or a document that does not load. The
// attributes of a "Window" root element go to a window that has a native
// one, in document order.
ControlBase* LoadWindowXml(const char16_t* path, Window* window);

}  // namespace zuruva
