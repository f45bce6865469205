// The plain controls: a control without content of its own, the three
// boxes (children in one rectangle, top to bottom, left to right) and the
// labels (a text, and a box with a text). Created by the layout builder's
// factory or with new; owned by the box they are added to.
#pragma once

#include "zuruva/controls/control_templates.h"
#include "zuruva/controls/label_template.h"

namespace zuruva {

class Control final : public ControlT<Control, IControl, ControlBase> {};

// Every child is placed in the box's whole content rectangle.
class Box final : public BoxT<Box, IBox, BoxBase> {};

class HBox final : public BoxT<HBox, IBox, BoxBase> {
 public:
  HBox() { SetLayout(std::make_unique<HLayout>(this)); }
};

class VBox final : public BoxT<VBox, IBox, BoxBase> {
 public:
  VBox() { SetLayout(std::make_unique<VLayout>(this)); }
};

// Sized by its text unless given a size.
class Label final : public LabelTemplateTemplate<ControlT<Label, ILabel, ControlBase>> {};

// Takes the room it is given; its text lies under its children.
class LabelBox final : public LabelTemplateTemplate<BoxT<LabelBox, ILabelBox, BoxBase>> {};

}  // namespace zuruva
