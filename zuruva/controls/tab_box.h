// The tab box shows one of its children (pages stacked in its rectangle)
// at a time: the others are hidden and take no mouse input. Selecting a
// page moves the keyboard focus forward, off the hidden pages, and sends
// "select" (40) with the new index in wparam and the previous one in
// lparam; adding and removing pages sends nothing. A "selectedid" given
// before the box is initialised is selected then. UI thread only.
#pragma once

#include "zuruva/controls/control_templates.h"

namespace zuruva {

class TabBox final : public BoxT<TabBox, ITabBox, BoxBase> {
 public:
  void DoInit() override;
  bool SetAttribute(std::u16string_view name, const char16_t* value) override;
  bool Add(ControlBase* child) override;
  bool AddAt(ControlBase* child, int index) override;
  bool Remove(ControlBase* child) override;
  bool RemoveAt(int index) override;
  void RemoveAll() override;

  // False for an index outside the pages; true at once for the current one.
  bool SelectItem(int index);
  int GetCurSel() override { return current_; }
  bool SelectItem(IControl* page) override;
  bool SelectItem(const char16_t* name) override;

 private:
  // Shows a page and lets it take the mouse, or hides it and stops both.
  static void ShowPage(ControlBase* page, bool show);

  int current_ = -1;
  int pending_ = -1;
  bool initialised_ = false;
};

// Fills itself from the layout its "xmlfile" names (a skin path, or layout
// text starting with "<") when it is first initialised in a window; a
// layout that does not load leaves it empty.
class ChildBox final : public BoxT<ChildBox, IBox, BoxBase> {
 public:
  bool SetAttribute(std::u16string_view name, const char16_t* value) override;
  void Init() override;

 private:
  std::u16string xml_file_;
  bool loaded_ = false;
};

}  // namespace zuruva
