// The factory of the layout builder: one creator per tag, matched exactly.
#include <map>
#include <new>
#include <string>

#include "zuruva/controls/basic_controls.h"
#include "zuruva/controls/buttons.h"
#include "zuruva/controls/circle_progress.h"
#include "zuruva/controls/combo.h"
#include "zuruva/controls/hot_key.h"
#include "zuruva/controls/list_boxes.h"
#include "zuruva/controls/menu.h"
#include "zuruva/controls/rich_edit.h"
#include "zuruva/controls/ring_chart.h"
#include "zuruva/controls/scroll_bar.h"
#include "zuruva/controls/slider.h"
#include "zuruva/controls/tab_box.h"
#include "zuruva/controls/tree_view.h"
#include "zuruva/controls/virtual_list.h"
#include "zuruva/controls/virtual_tile_box.h"
#include "zuruva/core/layout_builder.h"

namespace zuruva {
namespace {

using Creator = ControlBase* (*)();

template <typename T>
ControlBase* Create() {
  return new (std::nothrow) T();
}

// A list box whose layout the tag gives.
template <typename L>
ControlBase* CreateListBox() {
  auto* list = new (std::nothrow) ListBox();
  if (list != nullptr)
    list->SetLayout(std::make_unique<L>(list));
  return list;
}

template <int Orientation>
ControlBase* CreateVirtualList() {
  return new (std::nothrow) VirtualList(Orientation);
}

const std::map<std::u16string, Creator, std::less<>>& Creators() {
  static const std::map<std::u16string, Creator, std::less<>> creators = {
      {u"Control", &Create<Control>},
      {u"Box", &Create<Box>},
      {u"HBox", &Create<HBox>},
      {u"VBox", &Create<VBox>},
      {u"Label", &Create<Label>},
      {u"LabelBox", &Create<LabelBox>},
      {u"TabBox", &Create<TabBox>},
      {u"ChildBox", &Create<ChildBox>},
      {u"Button", &Create<Button>},
      {u"ButtonBox", &Create<ButtonBox>},
      {u"CheckBox", &Create<CheckBox>},
      {u"CheckBoxBox", &Create<CheckBoxBox>},
      {u"Option", &Create<Option>},
      {u"OptionBox", &Create<OptionBox>},
      {u"Progress", &Create<Progress>},
      {u"RingChart", &Create<RingChart>},
      {u"RingChartBox", &Create<RingChartBox>},
      {u"CircleProgress", &Create<CircleProgress>},
      {u"Slider", &Create<Slider>},
      {u"RichEdit", &Create<RichEdit>},
      {u"HotKey", &Create<HotKey>},
      {u"Combo", &Create<Combo>},
      {u"Menu", &Create<MenuBox>},
      {u"MenuItem", &Create<MenuItem>},
      {u"ScrollBar", &Create<ScrollBar>},
      {u"ListBox", &Create<ListBox>},
      {u"HListBox", &CreateListBox<HLayout>},
      {u"VListBox", &CreateListBox<VLayout>},
      {u"TileListBox", &CreateListBox<TileLayout>},
      {u"TileBox", &Create<TileBox>},
      {u"Item", &Create<ListContainerElement>},
      {u"TreeView", &Create<TreeView>},
      {u"TreeNode", &Create<TreeNode>},
      {u"VirtualVListBox", &CreateVirtualList<1>},
      {u"VirtualHListBox", &CreateVirtualList<2>},
      {u"VirtualTileBox", &Create<VirtualTileBox>},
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
