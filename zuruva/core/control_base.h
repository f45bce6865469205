// The base of every control and box: identity, its place in the tree, size
// rules and the position the layout gave it, visibility and input flags,
// the button-like state, the colours, images and border it paints, its
// tooltip and its event handler lists.
//
// A control is created by the layout builder's factory or by code, and is
// owned by its parent box or, as the root, by its window; neither pointer
// is owned here. Coordinates are the window's client pixels before any
// scrolling ("layout coordinates"); sizes set by attributes are design
// pixels at 96 dpi, scaled by the window's DPI scale when they are read for
// layout or painting. Operations that need the window (redraw, focus,
// notifications) do nothing without one; scaling then uses the system
// scale. No operation reports an error; unknown attributes are ignored and
// malformed numbers read as 0 (and are reported, skin_errors.h). UI thread
// only.
#pragma once

#include <climits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zuruva/core/basics.h"
#include "zuruva/core/events.h"
#include "zuruva/core/global_styles.h"
#include "zuruva/core/image_attribute.h"
#include "zuruva/core/render.h"
#include "zuruva/core/value_syntax.h"
#include "zuruva/core/weak.h"

namespace zuruva {

class BoxBase;
class IRawElementProviderSimple;
class Window;

// Size values: a non-negative number is fixed; these two are special.
inline constexpr int kSizeStretch = -1;
inline constexpr int kSizeAuto = -2;
inline constexpr int kNoMinimum = INT_MIN;
inline constexpr int kNoMaximum = INT_MAX;

// Control states.
inline constexpr int kStateNormal = 0;
inline constexpr int kStateHot = 1;
inline constexpr int kStatePushed = 2;
inline constexpr int kStateDisabled = 3;

// Image kinds of the image set.
inline constexpr int kImageStatus = 0;
inline constexpr int kImageFore = 1;

// Flags of FindControl.
inline constexpr uint32_t kFindVisible = 1;
inline constexpr uint32_t kFindEnabled = 2;
inline constexpr uint32_t kFindHitTest = 4;  // data points at a Point
inline constexpr uint32_t kFindTopFirst = 8;
inline constexpr uint32_t kFindMeFirst = 0x80000000u;

// Answers a control (usually the one given) to end a search, or null.
using FindProc = ControlBase* (*)(ControlBase* control, void* data);

using AttributeList = std::vector<std::pair<std::u16string, std::u16string>>;

class ControlBase : public WeakBase {
 public:
  ControlBase();
  ControlBase(const ControlBase&) = delete;
  ControlBase& operator=(const ControlBase&) = delete;

  // The virtual operations, in their fixed order.
  ~ControlBase() override;
  virtual void SetManager(Window* window, BoxBase* parent, bool init);
  virtual void Init();
  virtual void DoInit() {}
  virtual bool IsVisible() const { return visible_ && intern_visible_; }
  virtual void NeedUpdate();
  virtual void NeedParentUpdate();
  virtual ImageAttribute* GetMainImage();
  // The tooltip text, else the language text of the tooltip key, in one
  // static buffer that the next call overwrites.
  virtual const char16_t* GetToolTip() const;
  virtual void SetFadeVisible(bool visible) { SetVisible(visible); }
  virtual void SetInternVisible(bool visible);
  virtual void SetVisible(bool visible);
  virtual bool IsEnabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);
  virtual bool IsMouseEnabled() const { return mouse_enabled_; }
  virtual void SetMouseEnabled(bool enabled) { mouse_enabled_ = enabled; }
  virtual bool IsKeyboardEnabled() const { return keyboard_enabled_; }
  virtual void SetKeyboardEnabled(bool enabled) { keyboard_enabled_ = enabled; }
  virtual bool IsFocused() const { return focused_; }
  virtual void SetFocus();
  // A Tab stop: only controls that take keys say so (texts, icons and
  // bars are passed over).
  virtual bool CanFocus() const { return false; }
  virtual bool IsCaptured() const { return captured_; }
  virtual void SetCaptured(bool captured) { captured_ = captured; }
  virtual bool IsActivatable() const { return IsVisible() && IsEnabled(); }
  virtual void Activate() {}
  // The leaf of the tree search; boxes search their children too and pass
  // `offset` (a scroll position) on to them for hit tests.
  virtual ControlBase* FindControl(FindProc proc, void* data, uint32_t flags, Point offset);
  virtual void SetPos(const Rect& rect);
  virtual Size EstimateSize(Size available);
  // The content's own size for automatic sizes; labels measure their text.
  virtual Size EstimateTextSize(Size /*available*/) { return Size{}; }
  virtual bool HitTest(Point client) const;
  virtual void HandleEvent(_Msg2* msg);
  virtual bool HasHotState();
  // True when the name was one this control knows (whatever the value).
  virtual bool SetAttribute(std::u16string_view name, const char16_t* value);
  virtual int ApplyToReceivers(const std::u16string& receiver, const std::u16string& attributes, _Msg2* msg);
  virtual void DoPaint(IRender* render, const Rect& update);
  virtual void Paint(IRender* render, const Rect& rect);
  virtual void PaintChildren(IRender* /*render*/, const Rect& /*rect*/) {}
  virtual void ReleaseImages();
  virtual bool AddEvent(const char16_t* element, const char16_t* type, const char16_t* receiver,
                        const char16_t* attributes);
  // The control's automation provider, made on first use for the control's
  // class and kept (one reference) until the control is destroyed.
  virtual IRawElementProviderSimple* GetAccessibleProvider();
  virtual void Invalidate();
  // Default handling of an event: the cursor, the focus and menu requests,
  // the button-like state on mouse input, and the parent for the rest.
  virtual void DoEvent(_Msg2* msg);
  // The state machine: normal and hot follow the mouse, pushed follows a
  // press; releasing inside activates. Each answers whether it acted.
  virtual bool OnMouseEnter(_Msg2* msg);
  virtual bool OnMouseLeave(_Msg2* msg);
  virtual bool OnButtonDown(_Msg2* msg);
  virtual bool OnButtonUp(_Msg2* msg);
  virtual void PaintBkColor(IRender* render);
  virtual void PaintBkImage(IRender* render);
  virtual void PaintStateColors(IRender* render);
  virtual void PaintBorder(IRender* render);
  virtual void PaintStateImages(IRender* render);
  virtual void PaintText(IRender* /*render*/) {}
  virtual void PaintOutline(IRender* render);

  // Attributes.
  void ApplyAttributeList(const char16_t* list);
  int ApplyTheme(const char16_t* themes);

  // Identity and tree.
  void SetName(const char16_t* name);
  const char16_t* GetName() const { return name_.c_str(); }
  const std::u16string& name() const { return name_; }
  void SetDataId(const char16_t* id);
  const std::u16string& GetDataId() const { return data_id_; }
  void SetWindow(Window* window) { window_ = window; }
  Window* GetWindow() const { return window_; }
  BoxBase* GetParent() const { return parent_; }
  // Whether this control is `other` or one of its ancestors.
  bool IsAncestorOf(const ControlBase* other) const;
  void SetTagName(const char16_t* tag);
  const std::u16string& GetTagName() const { return tag_name_; }
  void SetAttributeList(AttributeList list) { attribute_list_ = std::move(list); }
  const AttributeList& GetAttributeList() const { return attribute_list_; }

  // Size rules (design pixels as set; -1 stretch, -2 auto).
  void SetMargin(const Rect& margin);
  const Rect& GetMargin() const { return margin_; }
  void SetWidth(int width, bool relayout);
  void SetHeight(int height, bool relayout);
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  void SetMinWidth(int value);
  void SetMinHeight(int value);
  void SetMaxWidth(int value);
  void SetMaxHeight(int value);
  int GetMinWidth() const { return min_width_; }
  int GetMinHeight() const { return min_height_; }
  int GetMaxWidth() const { return max_width_; }
  int GetMaxHeight() const { return max_height_; }
  void SetFloat(int value);
  int GetFloat() const { return float_; }
  void SetHAlign(int value) { halign_ = value; }
  void SetVAlign(int value) { valign_ = value; }
  int GetHAlign() const { return halign_; }
  int GetVAlign() const { return valign_; }

  // Scaled to device pixels with the window's scale.
  int GetScaledWidth() const;
  int GetScaledHeight() const;
  int GetScaledMinWidth() const;
  int GetScaledMinHeight() const;
  int GetScaledMaxWidth() const;
  int GetScaledMaxHeight() const;
  Rect GetScaledMargin() const;
  Rect GetScaledBorderRound() const;
  Rect GetScaledShadowRound() const;
  int GetScaledBorderSize() const;
  int GetScaledToolTipWidth() const;
  Rect GetScaledDefaultShadowRound() const;
  int GetDpiScale() const;
  void DpiScale(int& value, bool to_device) const;
  void DpiScaleSize(Size& size, bool to_device) const;
  void DpiScaleRect(Rect& rect, bool to_device) const;

  // Position (layout coordinates, device pixels).
  const Rect& GetPos() const { return pos_; }
  int GetPosWidth() const { return pos_.width(); }
  int GetPosHeight() const { return pos_.height(); }
  Rect GetScrolledPos() const;
  Point GetScrollOffset() const;
  const Rect& GetPaintRect() const { return paint_rect_; }
  bool IsEstimatePending() const { return estimate_pending_; }
  bool IsArrangePending() const { return arrange_pending_; }
  const Size& GetEstimatedSize() const { return estimated_size_; }
  // Whether the last text estimate depended on the width offered.
  bool IsWidthDependent() const { return width_dependent_; }
  void SetWidthDependent(bool value) { width_dependent_ = value; }

  // State and look.
  void SetState(int state);
  int GetState() const { return state_; }
  void SetBkColor(const char16_t* text);
  const std::u16string& GetBkColor() const { return bk_color_.text; }
  void SetBkImage(const char16_t* text);
  const std::u16string& GetBkImage() const { return bk_image_.text; }
  ImageAttribute& bk_image() { return bk_image_; }
  int SetStateColor(int state, const char16_t* text);
  int SetStateBorderColor(int state, const char16_t* text);
  const std::u16string& GetStateColor(int state) const;
  const std::u16string& GetStateBorderColor(int state) const;
  void SetStateImage(int state, const char16_t* text);
  void SetForeStateImage(int state, const char16_t* text);
  const std::u16string& GetStateImage(int state);
  const std::u16string& GetForeStateImage(int state);
  ImageSet& image_set() { return images_; }
  void SetBorderColor(const char16_t* text);
  const std::u16string& GetBorderColor() const { return border_color_; }
  void SetBorderSize(int size);
  int GetBorderSize() const { return border_size_; }
  void SetBorderRound(const Rect& round);
  const Rect& GetBorderRound() const { return border_round_; }
  void SetShadowRound(const Rect& round) { shadow_round_ = round; }
  const Rect& GetShadowRound() const { return shadow_round_; }
  void SetCursorType(int type) { cursor_type_ = type; }
  int GetCursorType() const { return cursor_type_; }
  void SetCache(int cache) { cache_ = cache; }
  int GetCache() const { return cache_; }
  bool IsCacheDirty() const { return cache_dirty_ != 0; }
  void SetAlpha(int alpha);
  int GetAlpha() const { return alpha_; }
  const Point& GetRenderOffset() const { return render_offset_; }
  void SetReceivePointer(bool value) { receive_pointer_ = value; }
  bool GetReceivePointer() const { return receive_pointer_; }
  void SetCancelCaptureOnKillFocus(bool value) { cancel_capture_on_kill_focus_ = value; }
  bool GetCancelCaptureOnKillFocus() const { return cancel_capture_on_kill_focus_; }
  bool GetNoFocus() const { return no_focus_; }

  // Tooltips ("<n>" in a text becomes a line break).
  void SetToolTipText(const char16_t* text);
  void SetToolTipTextId(const char16_t* id);
  const std::u16string& GetToolTipText() const { return tooltip_text_; }
  const std::u16string& GetToolTipTextId() const { return tooltip_text_id_; }
  void SetToolTipWidth(int width) { tooltip_width_ = width; }
  int GetToolTipWidth() const { return tooltip_width_; }

  // Repainting: marks the cache stale and invalidates the scrolled position.
  void Redraw(bool force);

  // Raises an input event of this control: the point is (x, y), or the
  // window's last mouse point when both are 0.
  void SendEvent(int type, vq::win::WParam wparam, vq::win::LParam lparam, uint16_t key, int x, int y, float value);

  // Handler lists: XML "Event" bindings and the framework's own handlers.
  EventHandlers& event_handlers() { return event_handlers_; }
  EventHandlers& internal_handlers() { return internal_handlers_; }
  void AttachMouseHover(EventHandler handler) { internal_handlers_.Add(EVENT_MOUSEHOVER, std::move(handler)); }

  // Shared paint operations for derived controls.
  void PaintStateColor(IRender* render, StateColors& colors, const Rect& rect, const Rect& radii, int state);
  void PaintStateBorder(IRender* render, StateColors& colors, const Rect& rect, const Rect& radii, int width,
                        int state);
  bool DrawStateImage(IRender* render, StateImages& images, const Rect& dest, int state);
  bool PaintStateImage(IRender* render, ImageSet& set, const Rect& dest, int kind, int state);
  bool DrawImage(IRender* render, ImageAttribute& image, const Rect& dest, int fade);
  // Loads an attribute's image on first use: 2 already loaded, 0 tried now.
  int LoadImage(ImageAttribute& image);
  // The offscreen render of "cache" and translucency, made on first use.
  IRender* GetCacheRender();

  // Background-image animation.
  void StepAnimation();
  void StopAnimation(int frame);

 protected:
  // For controls that paint without ControlBase::Paint, and those that
  // show and hide themselves without asking for a layout.
  void SetPaintRect(const Rect& rect) { paint_rect_ = rect; }
  bool IsOwnVisible() const { return visible_; }
  void StoreVisible(bool visible) {
    visible_ = visible;
    focused_ = false;
  }
  void SetEstimatePending(bool pending) { estimate_pending_ = pending; }
  void SetEstimatedSize(Size size) { estimated_size_ = size; }
  // One group of handler lists (the list of the code, then the "all" list):
  // the result of the "all" list when there is one, else of the code's list,
  // else go on; kGone when the control ended meanwhile.
  enum class GroupResult { kGoOn, kStop, kGone };
  static GroupResult RunHandlerGroup(const EventHandlers& handlers, int code, _Msg2* msg, const WeakRef& alive);

 private:
  bool SetLookAttribute(std::u16string_view name, const char16_t* value);
  bool SetSizeAttribute(std::u16string_view name, const char16_t* value);
  bool SetFlagAttribute(std::u16string_view name, const char16_t* value);
  void RedrawIfVisible() {
    if (IsVisible())
      Redraw(false);
  }
  void RelayoutOrRedraw();
  void SetSizeField(int& field, int value, bool relayout);
  void SetLimitField(int& field, int value);
  int SetColorEntry(StateColors& colors, int state, const char16_t* text);
  Rect BkColorRect(Rect& radii) const;
  void PaintIntoCache(IRender* cache, const Rect& update, bool with_children);

  EventHandlers event_handlers_;
  EventHandlers internal_handlers_;
  bool enabled_ = true;
  bool mouse_enabled_ = true;
  bool keyboard_enabled_ = true;
  bool focused_ = false;
  bool captured_ = false;
  bool notifying_pos_ = false;
  bool no_focus_ = false;
  bool receive_pointer_ = true;
  bool cancel_capture_on_kill_focus_ = false;
  int border_size_ = 0;
  DashStyle border_dash_;
  int tooltip_width_ = 300;
  int alpha_ = 255;
  Size estimated_size_;
  Point render_offset_;
  Rect border_round_;
  Rect margin_;
  Rect paint_rect_;
  int cursor_type_ = 0;
  int state_ = kStateNormal;
  std::u16string tooltip_text_;
  std::u16string tooltip_text_id_;
  std::u16string data_id_;
  ColorInfo bk_color_;
  StateColors state_colors_;
  StateColors state_border_colors_;
  ImageSet images_;
  std::u16string border_color_;
  ImageAttribute bk_image_;
  WeakFinal animation_alive_;
  BoxBase* parent_ = nullptr;
  std::u16string name_;
  Window* window_ = nullptr;
  bool visible_ = true;
  bool intern_visible_ = true;
  int float_ = 0;
  int width_ = kSizeStretch;
  int height_ = kSizeStretch;
  int min_width_ = kNoMinimum;
  int min_height_ = kNoMinimum;
  int max_width_ = kNoMaximum;
  int max_height_ = kNoMaximum;
  Rect shadow_round_;
  Rect pos_;
  int halign_ = 0;
  int valign_ = 0;
  bool estimate_pending_ = true;
  bool arrange_pending_ = true;
  bool width_dependent_ = false;
  int cache_ = 0;
  int cache_dirty_ = 0;
  std::unique_ptr<IRender> cache_render_;
  AttributeList attribute_list_;
  std::u16string tag_name_;
  IRawElementProviderSimple* accessible_ = nullptr;

  friend class BoxBase;  // keeps its children's parent links and estimates
};

// Limits of one control applied to a size (the layouts' clamp rule).
int ClampToLimits(int value, int minimum, int maximum);
Size ClampSizeToLimits(const ControlBase& control, Size size);

}  // namespace zuruva
