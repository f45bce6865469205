// The factory of the layout builder: one creator per tag, matched exactly.
#include <map>
#include <new>
#include <string>

#include "zuruva/controls/basic_controls.h"
#include "zuruva/controls/buttons.h"
#include "zuruva/controls/tab_box.h"
#include "zuruva/core/layout_builder.h"

namespace zuruva {
namespace {

using Creator = ControlBase* (*)();

template <typename T>
ControlBase* Create() {
  return new (std::nothrow) T();
}

const std::map<std::u16string, Creator, std::less<>>& Creators() {
  static const std::map<std::u16string, Creator, std::less<>> creators = {
      {u"Control", &Create<Control>}, {u"Box", &Create<Box>},     {u"HBox", &Create<HBox>},
      {u"VBox", &Create<VBox>},       {u"Label", &Create<Label>}, {u"LabelBox", &Create<LabelBox>},
      {u"TabBox", &Create<TabBox>},   {u"ChildBox", &Create<ChildBox>},
      {u"Button", &Create<Button>},   {u"ButtonBox", &Create<ButtonBox>},
      {u"CheckBox", &Create<CheckBox>}, {u"CheckBoxBox", &Create<CheckBoxBox>},
      {u"Option", &Create<Option>},   {u"OptionBox", &Create<OptionBox>},
      {u"Progress", &Create<Progress>},
  };
  return creators;
}

}  // namespace

ControlBase* CreateControlByTag(const char16_t* tag) {
  if (tag == nullptr)
    return nullptr;
  const auto it = Creators().find(std::u16string_view(tag));
  return it == Creators().end() ? nullptr : it->second();
}

}  // namespace zuruva
