// Combo (layout tag "Combo") is a drop-down selector: it paints the text of
// its selected item, and activating it opens ComboWnd, a borderless pop-up
// placed right below it (above it when the work area of the combo's monitor
// ends first) that shows its items. Picking an item closes the pop-up,
// selects the item and sends "select" (40), with the new index in wparam
// and the old one in lparam: twice for a new item, once for the selected
// one. Clicking elsewhere closes the pop-up and changes nothing.
//
// The items ("Item" children in a layout) live in a list box the combo
// owns, lent to the pop-up while it is open; the list owns the items, so
// removing an item or destroying the combo deletes them. UI thread only.
#pragma once

#include <memory>
#include <string>

#include "zuruva/controls/control_templates.h"
#include "zuruva/controls/list_boxes.h"

namespace zuruva {

class ComboWnd;
class ListContainerElement;

inline constexpr const char16_t* kComboWindowClass = u"ComboWnd";
inline constexpr const char16_t* kComboWindowTitle = u"UI_COMBO_NAME";

class Combo final : public BoxT<Combo, IComboBox, BoxBase> {
 public:
  using BoxBase::DpiScaleRect;
  using BoxBase::DpiScaleSize;
  using BoxBase::GetPos;
  using BoxBase::Redraw;

  Combo();
  ~Combo() override;

  int GetCurSel() override { return selection_; }
  bool SelectItem(int index, bool notify) override;

  // Opens the pop-up (the click that releases inside the combo).
  void Activate() override;
  bool SetAttribute(std::u16string_view name, const char16_t* value) override;
  void PaintText(IRender* render) override;
  int GetCount() const override;
  bool Add(ControlBase* child) override;
  bool Remove(ControlBase* child) override;
  bool RemoveAt(int index) override;
  void RemoveAll() override;

  // Whether the pop-up is open and shown.
  bool IsDroppedDown() const;
  // Posts the pop-up its WM_CLOSE.
  void CloseDropDown();
  ListContainerElement* GetListItemAt(int index) const;
  // The selected item's text; empty without one.
  std::u16string GetText() const;
  ListBox& GetList() const { return *list_; }
  Hwnd GetDropWindow() const { return drop_window_; }
  // "dropboxsize" (design pixels): width 0 is the combo's width.
  const Size& GetDropSize() const { return drop_size_; }

 private:
  friend class ComboWnd;

  int OnListSelect(_Msg2* msg);

  Hwnd drop_window_;
  std::unique_ptr<ListBox> list_;
  int selection_ = -1;
  Size drop_size_{0, 150};
  std::u16string drop_box_;
  Rect text_padding_;
};

// The pop-up of a combo: the combo's list in a box, placed on creation.
class ComboWnd final : public Window {
 public:
  explicit ComboWnd(Combo* combo) : combo_(combo) {}

  void OnFinalMessage(Hwnd hwnd) override;
  LResult HandleMessage(uint32_t message, WParam wparam, LParam lparam, bool& handled) override;

  // The combo is going away: the list leaves the pop-up at once.
  void ForgetCombo();

 private:
  LResult OnCreate();
  // Below the combo, or above it when the screen bottom would pass the
  // work area of the combo's monitor.
  Rect PlaceBelowOrAbove(const Combo& combo) const;

  Combo* combo_;
};

}  // namespace zuruva
