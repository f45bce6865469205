// The left column of the home page: the recovery modes as one option group,
// the four local modes under a header that folds them away. Choosing a mode
// tells the function tab and records the entry in RecoveryEntryInfo (its
// clicked-item text, which the previewer is later handed). UI thread only.
#pragma once

#include <memory>
#include <string>

#include "zuruva.h"

class MainWndFunctionTab;

class MainWndNavigationBar {
 public:
  explicit MainWndNavigationBar(zuruva::tinywin* wnd);
  MainWndNavigationBar(const MainWndNavigationBar&) = delete;
  MainWndNavigationBar& operator=(const MainWndNavigationBar&) = delete;

  // Loads the bar into `container` with "delete_recovery_item" chosen (no
  // select event; the page is built by the Select that follows). False when
  // the window or container is missing or the layout does not load.
  bool Init(zuruva::IBox* container, const std::shared_ptr<MainWndFunctionTab>& tab);
  // Shows the page of the mode `name` while the function tab exists.
  void SelectFunction(const std::u16string& name);
  // SelectFunction, then marks the option of that name chosen without
  // raising its select event.
  void Select(const std::u16string& name);

  zuruva::IBox* Root() const { return root_; }

 private:
  void OnOptionSelected(zuruva::_Msg* msg);
  void ToggleLocalModes();
  void MarkSelected(const std::u16string& name);

  zuruva::tinywin* wnd_;
  zuruva::IBox* root_ = nullptr;
  std::weak_ptr<MainWndFunctionTab> tab_;
};

// The clicked-item text of a mode's option, empty for another name.
std::u16string ClickedItemOf(std::u16string_view option);

// The control names the bar looks up in its layout.
inline constexpr const char16_t* kNavigationBarControls[] = {
    u"local_recovery_item",  u"local_recovery_expand",  u"local_recovery_sub_items",
    u"delete_recovery_item", u"format_recovery_item",   u"recycle_recovery_item",
    u"part_recovery_item",   u"external_recovery_item", u"deep_recovery_item",
};
