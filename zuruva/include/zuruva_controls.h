// The public face of zuruva's controls: what application code drives them
// through. Every control class derives first from its interface and then
// from its implementation base; dynamic_cast converts between the faces and
// narrows an interface (a failed narrowing gives null). Pointer arguments
// that are null are ignored (or give false, -1 or null). Holding an
// interface pointer does not keep a control alive. UI thread only.
//
// Returned texts stay owned by the control, except GetDataId and the labels'
// GetText, which copy into one buffer per control class that the next call
// on any control of that class overwrites.
#pragma once

#include <string>

#include "zuruva/core/basics.h"

namespace zuruva {

class IDispEvent;
class IBox;
class ILabel;
class IButton;
class ITabBox;
class IListBox;
class IProgress;
class ISlider;
class ICheckBox;
class IRichEdit;
class IOptionBox;
class Dc;

class IControl {
 public:
  virtual const char16_t* GetName() = 0;
  virtual void SetName(const char16_t* name) = 0;
  // Scrolled: window client coordinates; else layout coordinates.
  virtual void GetPos(Rect* out, bool scrolled) = 0;
  virtual void GetMargin(Rect* out) = 0;
  virtual void SetMargin(const Rect* margin) = 0;
  // Sizes as set: design pixels, -1 stretch, -2 auto.
  virtual int GetWidth() = 0;
  virtual void SetWidth(int width) = 0;
  virtual int GetHeight() = 0;
  virtual void SetHeight(int height) = 0;
  virtual int GetMaxWidth() = 0;
  virtual void SetMaxWidth(int value) = 0;
  virtual int GetMaxHeight() = 0;
  virtual void SetMaxHeight(int value) = 0;
  virtual int GetMinWidth() = 0;
  virtual void SetMinWidth(int value) = 0;
  virtual int GetMinHeight() = 0;
  virtual void SetMinHeight(int value) = 0;
  virtual void GetScrollOffset(Point* out) = 0;
  virtual void NeedUpdate() = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual bool IsVisible() const = 0;
  virtual IBox* GetParent() = 0;
  virtual int GetState() = 0;
  virtual void SetState(int state) = 0;
  virtual const char16_t* GetStateImage(int state) = 0;
  virtual const char16_t* GetBkImage() = 0;
  virtual void SetStateImage(int state, const char16_t* image) = 0;
  virtual void SetBkImage(const char16_t* image) = 0;
  virtual void GetBorderRound(Rect* out) = 0;
  virtual void SetBorderRound(const Rect* round) = 0;
  virtual const char16_t* GetForeStateImage(int state) = 0;
  virtual void SetForeStateImage(int state, const char16_t* image) = 0;
  virtual void SetFocus() = 0;
  virtual const char16_t* GetDataId() = 0;
  virtual void SetDataId(const char16_t* id) = 0;
  virtual bool IsEnabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual int GetHAlign() = 0;
  virtual void SetHAlign(int align) = 0;
  virtual int GetVAlign() = 0;
  virtual void SetVAlign(int align) = 0;
  virtual const char16_t* GetToolTip() const = 0;
  virtual void SetToolTipText(const char16_t* text) = 0;
  virtual void SetToolTipTextId(const char16_t* id) = 0;
  virtual const char16_t* GetToolTipTextId() = 0;
  virtual int GetToolTipWidth() = 0;
  virtual void SetToolTipWidth(int width) = 0;
  virtual bool GetFloat() = 0;
  virtual void SetFloat(bool value) = 0;
  virtual int GetDpiScale() = 0;
  virtual void DpiScaleRect(Rect* rect, bool to_device) = 0;
  virtual void DpiScalePoint(Point* point, bool to_device) = 0;
  virtual void DpiScaleSize(Size* size, bool to_device) = 0;
  virtual void DpiScale(int* value, bool to_device) = 0;
  virtual const char16_t* GetBkColor() = 0;
  virtual void SetBkColor(const char16_t* color) = 0;
  virtual const char16_t* GetStateColor(int state) = 0;
  virtual int SetStateColor(int state, const char16_t* color) = 0;
  virtual const char16_t* GetStateBorderColor(int state) = 0;
  virtual const char16_t* GetBorderColor() = 0;
  virtual int SetStateBorderColor(int state, const char16_t* color) = 0;
  virtual void SetBorderColor(const char16_t* color) = 0;
  virtual int GetBorderSize() = 0;
  virtual void SetBorderSize(int size) = 0;
  virtual int GetCursorType() = 0;
  virtual void SetCursorType(int type) = 0;
  virtual void GetShadowRound(Rect* out) = 0;
  virtual void SetShadowRound(const Rect* round) = 0;
  virtual void SetCache(bool cache) = 0;
  virtual bool GetCache() = 0;
  // Blank-separated theme names of "global.xml".
  virtual int ApplyTheme(const char16_t* themes) = 0;
  virtual void Redraw() = 0;
  virtual void RedrawAlways() = 0;
  // Raises an event of this control; false when it has no window.
  virtual bool SendNotify(int code, vq::win::WParam wparam, vq::win::LParam lparam) = 0;

 protected:
  ~IControl() = default;
};

class IBox : public IControl {
 public:
  virtual void GetPadding(Rect* out) = 0;
  virtual void SetPadding(const Rect* padding) = 0;
  virtual void GetScaledPadding(Rect* out) = 0;
  virtual void SetScaledPadding(const Rect* padding) = 0;
  virtual int GetChildMargin() = 0;
  virtual void SetChildMargin(int margin) = 0;
  virtual int GetScaledChildMargin() = 0;
  virtual void SetScaledChildMargin(int margin) = 0;
  virtual bool AddAt(IControl* control, int index) = 0;
  virtual bool Add(IControl* control) = 0;
  virtual bool RemoveAt(int index) = 0;
  virtual bool Remove(IControl* control) = 0;
  virtual void RemoveAll() = 0;
  // Depth first through this box's subtree, names ignoring case.
  virtual IControl* FindControl(const char16_t* name) = 0;
  virtual int GetItemIndex(IControl* control) = 0;
  virtual int GetCount() const = 0;
  virtual IControl* GetItemAt(int index) = 0;
  virtual void SetAutoDestroy(bool value) = 0;
  virtual ILabel* FindLabel(const char16_t* name) = 0;
  virtual IButton* FindButton(const char16_t* name) = 0;
  virtual IBox* FindBox(const char16_t* name) = 0;
  virtual ITabBox* FindTabBox(const char16_t* name) = 0;
  virtual IListBox* FindListBox(const char16_t* name) = 0;
  virtual IProgress* FindProgress(const char16_t* name) = 0;
  virtual ISlider* FindSlider(const char16_t* name) = 0;
  virtual ICheckBox* FindCheckBox(const char16_t* name) = 0;
  virtual IRichEdit* FindRichEdit(const char16_t* name) = 0;
  virtual IOptionBox* FindOptionBox(const char16_t* name) = 0;

 protected:
  ~IBox() = default;
};

// The label family.

class ILabel : public IControl {
 public:
  virtual const char16_t* GetText() = 0;
  virtual void SetText(const char16_t* text) = 0;
  virtual void SetTextId(const char16_t* id) = 0;
  // The text colour of a state 0-3 (a colour name of "global.xml").
  virtual void SetTextColor(int state, const char16_t* color) = 0;
  virtual void SetFont(const char16_t* font_id) = 0;

 protected:
  ~ILabel() = default;
};

class IButton : public ILabel {
 public:
  virtual void Reserved() = 0;

 protected:
  ~IButton() = default;
};

class ICheckBox : public IButton {
 public:
  virtual void SetSelected(bool selected, bool notify) = 0;
  virtual bool IsSelected() = 0;

 protected:
  ~ICheckBox() = default;
};

class IOption : public IButton {
 public:
  virtual void SetGroup(const char16_t* group) = 0;
  virtual const char16_t* GetGroup() = 0;

 protected:
  ~IOption() = default;
};

class IProgress : public ILabel {
 public:
  virtual double GetValue() = 0;
  virtual void SetValue(double value) = 0;
  virtual void SetMax(double value) = 0;

 protected:
  ~IProgress() = default;
};

class IRingChart : public IControl {
 public:
  virtual void Reserved() = 0;
  virtual void SetItem(int id, int64_t value) = 0;
  virtual void RemoveItem(int id) = 0;
  virtual void SetHotToolTipText(const char16_t* text) = 0;
  virtual void SetHotToolTipTextId(const char16_t* id) = 0;
  virtual void SelectItem(int id, bool notify) = 0;

 protected:
  ~IRingChart() = default;
};

class ILabelBox : public IBox {
 public:
  virtual const char16_t* GetText() = 0;
  virtual void SetText(const char16_t* text) = 0;

 protected:
  ~ILabelBox() = default;
};

class IButtonBox : public ILabelBox {
 public:
  virtual void Reserved() = 0;

 protected:
  ~IButtonBox() = default;
};

class ICheckBoxBox : public IButtonBox {
 public:
  virtual void SetSelected(bool selected, bool notify) = 0;
  virtual bool IsSelected() = 0;

 protected:
  ~ICheckBoxBox() = default;
};

class IOptionBox : public ICheckBoxBox {
 public:
  virtual void SetGroup(const char16_t* group) = 0;
  virtual const char16_t* GetGroup() = 0;

 protected:
  ~IOptionBox() = default;
};

class IRingChartBox : public IBox {
 public:
  virtual void Reserved() = 0;
  virtual void SetItem(int id, int64_t value) = 0;
  virtual void RemoveItem(int id) = 0;
  virtual void SetHotToolTipText(const char16_t* text) = 0;
  virtual void SetHotToolTipTextId(const char16_t* id) = 0;
  virtual void SelectItem(int id, bool notify) = 0;

 protected:
  ~IRingChartBox() = default;
};

// Interfaces of the input controls; the typed finders above narrow to them.
class ICircleProgress : public IProgress {
 public:
  virtual void Reserved() = 0;

 protected:
  ~ICircleProgress() = default;
};
class ISlider : public IProgress {
 public:
  // The thumb's size as set (design pixels); null is ignored.
  virtual void GetThumbSize(Size* out) = 0;
  virtual void SetThumbSize(const Size* size) = 0;

 protected:
  ~ISlider() = default;
};
class IHotKey : public IControl {
 public:
  // Combinations of modifiers refused (HKCOMB_ bits) and the modifiers used
  // in their place.
  virtual void SetRules(uint16_t rules, uint16_t replacement) = 0;
  virtual void SetHotKey(uint16_t vk, uint16_t modifiers) = 0;
  // Either pointer may be null.
  virtual void GetHotKey(uint16_t* vk, uint16_t* modifiers) = 0;

 protected:
  ~IHotKey() = default;
};
// A scroll bar's range and position are reached only through its box.
class IScrollBar : public IControl {
 public:
  virtual void Reserved() = 0;

 protected:
  ~IScrollBar() = default;
};

// A row of a list box; tree nodes add their place in the tree (a plain
// item is always expanded, has no child nodes and no parent node).
class IItem : public IOptionBox {
 public:
  virtual bool IsExpanded() = 0;
  virtual void SetExpanded(bool expanded) = 0;
  virtual int GetChildCount() = 0;
  // The parent node; for a top-level node the tree's hidden root.
  virtual IItem* GetParentNode() = 0;

 protected:
  ~IItem() = default;
};
class ITabBox : public IBox {
 public:
  // The index of the shown page, -1 for none.
  virtual int GetCurSel() = 0;
  // Selects a direct child page; false, with nothing changed, for anything
  // else.
  virtual bool SelectItem(IControl* page) = 0;
  // The page of that name (ignoring case) in the box's subtree.
  virtual bool SelectItem(const char16_t* name) = 0;

 protected:
  ~ITabBox() = default;
};
// A drop-down selector. Its items are list items kept in a list it owns:
// Add, Remove, RemoveAt, RemoveAll and GetCount reach them; AddAt,
// GetItemAt, GetItemIndex and the finders work on the combo's own
// children, which do not hold them.
class IComboBox : public IBox {
 public:
  // The selected item's index, -1 for none.
  virtual int GetCurSel() = 0;
  // False, sending nothing, for an index out of range or the selected one;
  // else selects it and, with `notify`, sends "select" (40) with the new
  // index in wparam and the old one in lparam.
  virtual bool SelectItem(int index, bool notify) = 0;

 protected:
  ~IComboBox() = default;
};
// Scrolling follows the wheel, the keys and the scroll bars only.
class IScrollBox : public IBox {
 public:
  virtual void Reserved() = 0;

 protected:
  ~IScrollBox() = default;
};
// A list of items with one current selection (indexes are child indexes).
class IListBox : public IScrollBox {
 public:
  // The selected item's index, -1 for none.
  virtual int GetCurSel() = 0;
  // Unselects the old item (it sends "unselect"), then selects a visible,
  // enabled item: "select" from the list with the new index in wparam and
  // the old in lparam when `notify`. False, leaving nothing selected, for
  // anything else (a negative index clears the selection).
  virtual bool SelectItem(int index, bool take_focus, bool notify, bool scroll_into_view) = 0;
  // Scrolls an item into view; the virtual lists take a data index.
  virtual void EnsureVisible(int index) = 0;

 protected:
  ~IListBox() = default;
};
class ITileBox : public IListBox {
 public:
  virtual void Reserved() = 0;

 protected:
  ~ITileBox() = default;
};
class ITreeBox : public IListBox {
 public:
  virtual void Reserved() = 0;

 protected:
  ~ITreeBox() = default;
};
// Lists that make item controls for the visible data only: -1 rebuilds
// them from the data count, an index that is shown binds its item again,
// any other index does nothing.
class IVirtualListBox : public IListBox {
 public:
  virtual void Refresh(int index) = 0;

 protected:
  ~IVirtualListBox() = default;
};
// The list at the root of a pop-up menu.
class IMenuBox : public IListBox {
 public:
  // The window that holds the menu, null when it has none.
  virtual Hwnd GetHWND() = 0;

 protected:
  ~IMenuBox() = default;
};
class IVirtualTileBox : public IListBox {
 public:
  virtual void Refresh(int index) = 0;

 protected:
  ~IVirtualTileBox() = default;
};
// The text input. Colours are names of the colour table or literal
// "#AARRGGBB" values; text colours are drawn opaque.
class IRichEdit : public IScrollBox {
 public:
  virtual void SetText(const char16_t* text) = 0;
  // Valid until this edit's next GetText.
  virtual const char16_t* GetText() = 0;
  // Returns the end of the new selection (the text's length).
  virtual int SelectAll() = 0;
  // Selects start..end (an end below 0: to the end of the text; a start
  // below 0 drops the selection, the caret at its end) and scrolls the
  // caret into view, also before the edit is in a window.
  virtual void SetSel(int start, int end) = 0;
  // Starts or stops the blinking caret.
  virtual void ShowCaret(bool show) = 0;
  virtual void SetPromptText(const char16_t* text) = 0;
  virtual void SetPromptTextId(const char16_t* id) = 0;
  virtual void SetPromptColor(const char16_t* color) = 0;
  // "rich" edits only: replaces the selection with a run of that colour
  // (and effects: bold 1, italic 2, underline 4, strike-out 8).
  virtual void AppendColorText(const char16_t* text, const char16_t* color) = 0;
  virtual void AppendStyledText(const char16_t* text, const char16_t* color, int effects) = 0;
  virtual bool IsPassword() = 0;
  virtual void SetPassword(bool on) = 0;
  // Maximum length in UTF-16 units; below 1 means 32767.
  virtual void SetLimitText(int limit) = 0;
  // Replaces the selection with UTF-8 text (plain text only).
  virtual void ReplaceSelText(const char* text) = 0;
  // Draws the text into a DC, clipped to `update` (layout coordinates).
  virtual void DrawTo(Dc* dc, const Rect* update) = 0;
  virtual void SetRect(const Rect* rect) = 0;
  virtual void SetReadOnly(bool on) = 0;
  virtual void SetTextColor(const std::u16string& color) = 0;
  // The edit messages the text engine knows (EM_* in rich_edit_messages.h);
  // 1 before the edit is in a window, E_NOTIMPL for others.
  virtual int32_t TxSendMessage(uint32_t message, vq::win::WParam wparam, vq::win::LParam lparam,
                                vq::win::LResult* result) = 0;
  // Every notification of the text engine passes here (EN_* codes).
  virtual void OnTxNotify(uint32_t code, void* data) = 0;
  // Sends 42 from the edit; true.
  virtual bool OnTextChanged() = 0;

 protected:
  ~IRichEdit() = default;
};

// A detached control tree from a layout: XML text (starting with "<") or a
// file relative to the theme folder (the skin archive first, then the
// disk). Null for null, a document that does not load, or a root that is
// not a box. The caller owns the tree until it adds it to a box.
IBox* LoadXml(const char16_t* layout);
// A new control made from the tag and attributes the source was built
// from, with clones of its children; no window, no parent. Null for null or
// a control made in code without a tag.
IControl* CloneControl(IControl* source);
// A tree node for a tree view: built from the layout `file` in `folder`
// (joined with a backslash; null when it does not build) when both are
// given, else a bare node. The caller owns it until it adds it to a tree.
IBox* CreateTreeNode(const char16_t* folder, const char16_t* file);

// Pop-up menus. A menu layout is a window layout whose root control is a
// "Menu" of "MenuItem"s; a "MenuItem" inside one is a sub-item, shown in a
// cascading sub-menu while the mouse rests on its item (or Right arrow is
// pressed on it).
//
// Creates the menu window of the layout `folder` + `file` (a window of
// `parent`; `sink` may be null and receives the events of its controls),
// placed at (0, 0) and shown. Null for a null file, a layout that does not
// load or whose root is not a "Menu", or a window that cannot be created;
// nothing of the menu is left then.
IMenuBox* CreateMenu(const char16_t* folder, const char16_t* file, IDispEvent* sink, Hwnd parent);
// A menu item from the layout `folder` + "\" + `file` (null when it does
// not build), or a bare item 30 pixels high when either is null. The
// caller adds it to a menu (IBox::Add) or deletes it.
IBox* CreateMenuItem(const char16_t* folder, const char16_t* file);
// Shows the menu with its top-left corner at the screen point (x, y),
// kept on the monitor, and runs the thread's messages until the menu has
// closed: by a click on an item with "autoclose" (the default), Escape or
// Left arrow, or the keyboard focus moving to a window that is not a menu.
// Returns the name of the item clicked last, or "" (at once for a null
// menu or one that is not in a menu window); the text stays valid until
// the next TrackMenu or the next click in a menu. A WM_QUIT met meanwhile
// ends the wait and is posted again for the application's own loop. The
// second, fifth and sixth arguments are ignored.
const char16_t* TrackMenu(IMenuBox* menu, int reserved, int x, int y, Hwnd owner, int reserved2);

}  // namespace zuruva
