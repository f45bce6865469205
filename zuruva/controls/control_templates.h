// The templates that join a control's two faces: ControlT<T, I, Base>
// derives from the public interface I and from the implementation base and
// answers every IControl operation from the ControlBase part; BoxT adds the
// IBox operations over the BoxBase part. T is the final class. They add no
// data. Operations that the interface and the base both declare with one
// signature are answered by one function here, which calls the base's own
// (so a later class overriding it overrides both faces).
#pragma once

#include <string>

#include "zuruva/core/box_base.h"
#include "zuruva/core/layout.h"
#include "zuruva/core/window.h"
#include "zuruva_controls.h"

namespace zuruva {

template <typename T, typename I, typename Base>
class ControlT : public I, public Base {
 public:
  const char16_t* GetName() override { return Base::GetName(); }
  void SetName(const char16_t* name) override { Base::SetName(name); }
  void GetPos(Rect* out, bool scrolled) override {
    if (out != nullptr)
      *out = scrolled ? Base::GetScrolledPos() : Base::GetPos();
  }
  void GetMargin(Rect* out) override {
    if (out != nullptr)
      *out = Base::GetMargin();
  }
  void SetMargin(const Rect* margin) override {
    if (margin != nullptr)
      Base::SetMargin(*margin);
  }
  int GetWidth() override { return Base::GetWidth(); }
  void SetWidth(int width) override { Base::SetWidth(width, true); }
  int GetHeight() override { return Base::GetHeight(); }
  void SetHeight(int height) override { Base::SetHeight(height, true); }
  int GetMaxWidth() override { return Base::GetMaxWidth(); }
  void SetMaxWidth(int value) override { Base::SetMaxWidth(value); }
  int GetMaxHeight() override { return Base::GetMaxHeight(); }
  void SetMaxHeight(int value) override { Base::SetMaxHeight(value); }
  int GetMinWidth() override { return Base::GetMinWidth(); }
  void SetMinWidth(int value) override { Base::SetMinWidth(value); }
  int GetMinHeight() override { return Base::GetMinHeight(); }
  void SetMinHeight(int value) override { Base::SetMinHeight(value); }
  void GetScrollOffset(Point* out) override {
    if (out != nullptr)
      *out = Base::GetScrollOffset();
  }
  void NeedUpdate() override { Base::NeedUpdate(); }
  void SetVisible(bool visible) override { Base::SetVisible(visible); }
  bool IsVisible() const override { return Base::IsVisible(); }
  IBox* GetParent() override { return dynamic_cast<IBox*>(Base::GetParent()); }
  int GetState() override { return Base::GetState(); }
  void SetState(int state) override { Base::SetState(state); }
  const char16_t* GetStateImage(int state) override { return Base::GetStateImage(state).c_str(); }
  const char16_t* GetBkImage() override { return Base::GetBkImage().c_str(); }
  void SetStateImage(int state, const char16_t* image) override {
    if (image != nullptr)
      Base::SetStateImage(state, image);
  }
  void SetBkImage(const char16_t* image) override { Base::SetBkImage(image); }
  void GetBorderRound(Rect* out) override {
    if (out != nullptr)
      *out = Base::GetBorderRound();
  }
  void SetBorderRound(const Rect* round) override {
    if (round != nullptr)
      Base::SetBorderRound(*round);
  }
  const char16_t* GetForeStateImage(int state) override { return Base::GetForeStateImage(state).c_str(); }
  void SetForeStateImage(int state, const char16_t* image) override {
    if (image != nullptr)
      Base::SetForeStateImage(state, image);
  }
  void SetFocus() override { Base::SetFocus(); }
  const char16_t* GetDataId() override {
    static std::u16string buffer;  // one per control class
    buffer = Base::GetDataId();
    return buffer.c_str();
  }
  void SetDataId(const char16_t* id) override { Base::SetDataId(id); }
  bool IsEnabled() const override { return Base::IsEnabled(); }
  void SetEnabled(bool enabled) override { Base::SetEnabled(enabled); }
  int GetHAlign() override { return Base::GetHAlign(); }
  void SetHAlign(int align) override { Base::SetHAlign(align); }
  int GetVAlign() override { return Base::GetVAlign(); }
  void SetVAlign(int align) override { Base::SetVAlign(align); }
  const char16_t* GetToolTip() const override { return Base::GetToolTip(); }
  void SetToolTipText(const char16_t* text) override { Base::SetToolTipText(text); }
  void SetToolTipTextId(const char16_t* id) override { Base::SetToolTipTextId(id); }
  const char16_t* GetToolTipTextId() override { return Base::GetToolTipTextId().c_str(); }
  int GetToolTipWidth() override { return Base::GetToolTipWidth(); }
  void SetToolTipWidth(int width) override { Base::SetToolTipWidth(width); }
  bool GetFloat() override { return Base::GetFloat() != 0; }
  void SetFloat(bool value) override { Base::SetFloat(value ? 1 : 0); }
  int GetDpiScale() override { return Base::GetDpiScale(); }
  void DpiScaleRect(Rect* rect, bool to_device) override {
    if (rect != nullptr)
      Base::DpiScaleRect(*rect, to_device);
  }
  void DpiScalePoint(Point* point, bool to_device) override {
    if (point == nullptr)
      return;
    Size size{point->x, point->y};
    Base::DpiScaleSize(size, to_device);
    *point = Point{size.cx, size.cy};
  }
  void DpiScaleSize(Size* size, bool to_device) override {
    if (size != nullptr)
      Base::DpiScaleSize(*size, to_device);
  }
  void DpiScale(int* value, bool to_device) override {
    if (value != nullptr)
      Base::DpiScale(*value, to_device);
  }
  const char16_t* GetBkColor() override { return Base::GetBkColor().c_str(); }
  void SetBkColor(const char16_t* color) override { Base::SetBkColor(color); }
  const char16_t* GetStateColor(int state) override { return Base::GetStateColor(state).c_str(); }
  int SetStateColor(int state, const char16_t* color) override { return Base::SetStateColor(state, color); }
  const char16_t* GetStateBorderColor(int state) override { return Base::GetStateBorderColor(state).c_str(); }
  const char16_t* GetBorderColor() override { return Base::GetBorderColor().c_str(); }
  int SetStateBorderColor(int state, const char16_t* color) override { return Base::SetStateBorderColor(state, color); }
  void SetBorderColor(const char16_t* color) override { Base::SetBorderColor(color); }
  int GetBorderSize() override { return Base::GetBorderSize(); }
  void SetBorderSize(int size) override { Base::SetBorderSize(size); }
  int GetCursorType() override { return Base::GetCursorType(); }
  void SetCursorType(int type) override { Base::SetCursorType(type); }
  void GetShadowRound(Rect* out) override {
    if (out != nullptr)
      *out = Base::GetShadowRound();
  }
  void SetShadowRound(const Rect* round) override {
    if (round != nullptr)
      Base::SetShadowRound(*round);
  }
  void SetCache(bool cache) override { Base::SetCache(cache ? 1 : 0); }
  bool GetCache() override { return Base::GetCache() != 0; }
  int ApplyTheme(const char16_t* themes) override { return Base::ApplyTheme(themes); }
  void Redraw() override { Base::Redraw(false); }
  void RedrawAlways() override { Base::Redraw(true); }
  bool SendNotify(int code, vq::win::WParam wparam, vq::win::LParam lparam) override {
    Window* window = Base::GetWindow();
    return window != nullptr && window->SendNotify(this, code, wparam, lparam);
  }
};

// The implementation part of a public control, or null.
inline ControlBase* ImplOf(IControl* control) { return dynamic_cast<ControlBase*>(control); }

template <typename T, typename I, typename Base>
class BoxT : public ControlT<T, I, Base> {
 public:
  void GetPadding(Rect* out) override {
    if (out != nullptr)
      *out = Base::GetLayout()->GetPadding();
  }
  void SetPadding(const Rect* padding) override {
    if (padding != nullptr)
      Base::GetLayout()->SetPadding(*padding);
  }
  void GetScaledPadding(Rect* out) override {
    if (out != nullptr)
      *out = Base::GetLayout()->GetScaledPadding();
  }
  void SetScaledPadding(const Rect* padding) override {
    if (padding == nullptr)
      return;
    Rect design = *padding;
    Base::DpiScaleRect(design, false);
    Base::GetLayout()->SetPadding(design);
  }
  int GetChildMargin() override { return Base::GetLayout()->GetChildMargin(); }
  void SetChildMargin(int margin) override { Base::GetLayout()->SetChildMargin(margin); }
  int GetScaledChildMargin() override { return Base::GetLayout()->GetScaledChildMargin(); }
  void SetScaledChildMargin(int margin) override {
    Base::DpiScale(margin, false);
    Base::GetLayout()->SetChildMargin(margin);
  }
  // Adding and removing go through the box's own (virtual) operations.
  bool AddAt(IControl* control, int index) override {
    ControlBase* child = ImplOf(control);
    return child != nullptr && static_cast<BoxBase*>(this)->AddAt(child, index);
  }
  bool Add(IControl* control) override {
    ControlBase* child = ImplOf(control);
    return child != nullptr && static_cast<BoxBase*>(this)->Add(child);
  }
  bool RemoveAt(int index) override { return Base::RemoveAt(index); }
  bool Remove(IControl* control) override {
    ControlBase* child = ImplOf(control);
    return child != nullptr && static_cast<BoxBase*>(this)->Remove(child);
  }
  void RemoveAll() override { Base::RemoveAll(); }
  IControl* FindControl(const char16_t* name) override {
    if (name == nullptr)
      return nullptr;
    return dynamic_cast<IControl*>(Base::FindChildByName(name));
  }
  int GetItemIndex(IControl* control) override { return control == nullptr ? -1 : Base::GetItemIndex(ImplOf(control)); }
  int GetCount() const override { return Base::GetCount(); }
  IControl* GetItemAt(int index) override { return dynamic_cast<IControl*>(Base::GetItemAt(index)); }
  void SetAutoDestroy(bool value) override { Base::SetAutoDestroy(value); }
  ILabel* FindLabel(const char16_t* name) override { return dynamic_cast<ILabel*>(FindControl(name)); }
  IButton* FindButton(const char16_t* name) override { return dynamic_cast<IButton*>(FindControl(name)); }
  IBox* FindBox(const char16_t* name) override { return dynamic_cast<IBox*>(FindControl(name)); }
  ITabBox* FindTabBox(const char16_t* name) override { return dynamic_cast<ITabBox*>(FindControl(name)); }
  IListBox* FindListBox(const char16_t* name) override { return dynamic_cast<IListBox*>(FindControl(name)); }
  IProgress* FindProgress(const char16_t* name) override { return dynamic_cast<IProgress*>(FindControl(name)); }
  ISlider* FindSlider(const char16_t* name) override { return dynamic_cast<ISlider*>(FindControl(name)); }
  ICheckBox* FindCheckBox(const char16_t* name) override { return dynamic_cast<ICheckBox*>(FindControl(name)); }
  IRichEdit* FindRichEdit(const char16_t* name) override { return dynamic_cast<IRichEdit*>(FindControl(name)); }
  IOptionBox* FindOptionBox(const char16_t* name) override { return dynamic_cast<IOptionBox*>(FindControl(name)); }
};

}  // namespace zuruva
