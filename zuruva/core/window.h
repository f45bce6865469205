// A framework window: one native window whose whole client area is a tree
// of controls that the window lays out, paints into its renderer and feeds
// with mouse and keyboard input.
//
// The window owns the tree (its root), the renderer, the name index, the
// option groups, the keyboard focus and the tracked mouse controls, the
// tooltip window and the shadow settings; it does not own its event sink
// or message filter. Application code hands a sink to
// CreateWindowFromXml and talks to the window through its messages
// (window_messages.h) afterwards. A created window deletes itself after
// WM_NCDESTROY; a Window never created is a headless host that lays out
// and paints its tree into its renderer, owned by whoever made it.
//
// UI thread only. Controls keep a plain pointer to their window and tell it
// when they are destroyed (ForgetControl), so the window never holds a
// pointer to a deleted control.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/controls/tooltip.h"
#include "platform/window/cursors.h"
#include "zuruva/core/basics.h"
#include "zuruva/core/events.h"
#include "zuruva/core/render.h"
#include "zuruva/core/weak.h"
#include "zuruva/core/window_shadow.h"
#include "zuruva/core/window_sink.h"

namespace zuruva {

class BoxBase;
class ControlBase;
class IRawElementProviderSimple;

using vq::win::LParam;
using vq::win::LResult;
using vq::win::WParam;

inline constexpr const char16_t* kWindowClassName = u"UI_WND_CLASS";

class Window : public WeakBase {
 public:
  explicit Window(IDispEvent* sink = nullptr);
  // Runs the delayed cleanup and deletes the tree, the renderer and the
  // tooltip window.
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The virtual operations, in their fixed order after the destructor.
  // Hides the native window and posts WM_CLOSE with `code`.
  virtual void Close(int code);
  // After WM_NCDESTROY; ends with the deletion of the window.
  virtual void OnFinalMessage(Hwnd hwnd);
  // The window's own handling; what it leaves goes to def_window_proc.
  virtual LResult HandleMessage(uint32_t message, WParam wparam, LParam lparam, bool& handled);
  // The window's automation provider, made on first use and kept (one
  // reference) until the window is destroyed.
  virtual IRawElementProviderSimple* GetAccessibleProvider();

  // Skin folder of the layout and its images (ends in a separator once set;
  // empty stays empty) and the layout file.
  void SetXmlDir(const char16_t* folder);
  void SetXmlFile(const char16_t* file);
  const std::u16string& GetXmlDir() const { return xml_dir_; }
  const std::u16string& GetXmlFile() const { return xml_file_; }
  void SetClassName(const char16_t* name);
  void SetClassStyle(uint32_t style) { class_style_ = style; }

  // Registers the class (an existing one is reused) and creates the native
  // window, which builds its layout on WM_CREATE. Null on failure; when the
  // layout gives no root the window has deleted itself by then.
  Hwnd Create(Hwnd parent, const char16_t* title, uint32_t style, uint32_t ex_style, const Rect& rect);
  bool PostMessage(uint32_t message, WParam wparam, LParam lparam) const;
  static LResult WindowProc(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam);
  Hwnd GetHwnd() const { return hwnd_; }

  // A window attribute of the layout's "Window" element; false for a name
  // it does not know.
  bool SetAttribute(std::u16string_view name, const char16_t* value);
  const Rect& GetSizeBox() const { return size_box_; }
  void SetSizeBox(const Rect& box) { size_box_ = box; }
  const Rect& GetCaptionRect() const { return caption_; }

  // The renderer the tree paints into (made by InitRender, owned).
  void InitRender();
  IRender* GetRender() const { return render_.get(); }
  int GetDpiScale() const { return dpi_scale_; }
  void SetDpiScale(int scale) { dpi_scale_ = scale; }
  void DpiScale(int& value, bool to_device) const;
  void ScaleSize(Size& size, bool to_device) const;
  void ScaleRect(Rect& rect, bool to_device) const;

  // Makes `control` the root: the focus leaves the old tree, which is
  // detached and queued for deletion; the new tree is attached and its
  // names indexed; a layout pass and a full paint become pending. False
  // for null.
  bool AttachRoot(ControlBase* control);
  ControlBase* GetRoot() const { return root_; }
  // Attaches a subtree (detach false: window, parent or the control's own
  // parent, with initialisation) or detaches it (detach true); either way
  // its names are indexed here. False for null.
  bool InitControl(ControlBase* control, BoxBase* parent, bool detach);
  // By the name index (exact names); null for an unknown name.
  ControlBase* FindControl(std::u16string_view name) const;
  // The first control of the box's subtree (the root's for null) whose name
  // equals `name` ignoring case, children before their box.
  ControlBase* FindControlIn(BoxBase* box, std::u16string_view name) const;
  // The topmost visible control that accepts the mouse at a client point.
  ControlBase* FindControlAtPoint(Point point) const;
  // Drops every reference the window holds to the control.
  void ForgetControl(ControlBase* control);
  // Detaches the control now and deletes it at the next cleanup run, which
  // a posted UIM_DELAYEDCLEANUP starts.
  void AddDelayedCleanup(ControlBase* control);
  void RunDelayedCleanup();
  size_t PendingCleanups() const { return cleanup_.size(); }

  // Option groups: the members of a group name in the order they joined.
  // Adding a member twice is refused; a group left empty is erased.
  bool AddOptionGroup(const std::u16string& group, ControlBase* control);
  void RemoveOptionGroup(const std::u16string& group, ControlBase* control);
  const std::vector<ControlBase*>* GetOptionGroup(const std::u16string& group) const;

  ControlBase* GetFocusControl() const { return focus_; }
  // Moves the keyboard focus to a visible, enabled control of this window
  // (null, or any other control, only takes it from the old one), with the
  // focus events on the way.
  void SetFocusControl(ControlBase* control);
  // Tab order: the next (or previous) control that can take the focus,
  // wrapping at the ends. Before the first layout the focus does not move
  // forward. True.
  bool MoveFocus(bool forward);
  // The buttons Return and Escape stand for ("defaultbutton" and
  // "cancelbutton": names in order of preference): the first of them that
  // is shown and enabled, or null.
  ControlBase* GetDefaultButton() const { return FirstShown(default_buttons_); }
  ControlBase* GetCancelButton() const { return FirstShown(cancel_buttons_); }
  ControlBase* GetMouseControl() const { return mouse_; }
  Point GetLastMousePos() const { return last_mouse_; }
  // The native mouse capture, for the pressed control.
  void SetCapture();
  void ReleaseCapture();

  // Raises an event of `control` that is not direct input; false without a
  // control.
  bool SendNotify(ControlBase* control, int code, WParam wparam, LParam lparam);
  // The application's sink sees each event first; 0 without a sink.
  int DispatchToSink(_Msg2* msg);
  IDispEvent* GetSink() const { return sink_; }

  void SetNeedLayout(bool need) { need_layout_ = need; }
  bool NeedLayout() const { return need_layout_; }
  void SetForcePaint(bool force) { force_paint_ = force; }
  // Adds a client rect to the area to repaint (of the native window when
  // there is one).
  void Invalidate(const Rect& rect);
  // The area to repaint since the last take (empty when none); headless.
  Rect TakeInvalidRect();

  // The layout pass of a paint: places the root in the client rect when it
  // must move, else each control whose arrangement is pending in place.
  void UpdateLayout(const Rect& client);
  // Paints the tree into the renderer, clipped to `update`.
  void PaintTree(const Rect& update);
  // Both, for a renderer of the client's size: what a paint does without a
  // native window. Resizing the renderer repaints everything.
  void LayoutAndPaint(Size client);

  // Shadow settings (window_shadow.h).
  bool HasShadow() const { return shadow_.GetAttached() != 0; }
  void SetShadowAttached(bool attached) { shadow_.SetAttached(attached ? 1 : 0); }
  void SetShadowImage(const char16_t* image) { shadow_.SetImage(image); }
  BoxBase* GetShadowBox() const { return shadow_.GetBox(); }
  // The shadow margins in device pixels.
  Rect GetScaledShadowBox() const;
  Rect GetShadowRound() const { return shadow_.GetRound(); }
  const std::u16string& GetShadowColor() const { return shadow_.GetColor().text; }
  const std::u16string& GetShadowImage() const { return shadow_.GetImage(); }
  WindowShadow& shadow() { return shadow_; }
  // A companion shadow window takes no margins off its hit-test area.
  void SetShadowWindow(bool value) { shadow_window_ = value; }
  bool IsLayered() const { return layered_; }

  // The tooltip window, once the first hover made it.
  Hwnd GetToolTipWindow() const { return tooltip_; }

 protected:
  // The paint DC and renderer of a new native window (pop-ups call it from
  // their own WM_CREATE).
  void InitRenderForHwnd();

 private:
  using MessageHandler = std::optional<LResult> (Window::*)(uint32_t message, WParam wparam, LParam lparam);
  struct MessageEntry {
    uint32_t message;
    MessageHandler handler;
  };
  static const std::vector<MessageEntry>& MessageTable();

  void IndexNames(ControlBase* top);
  void ForgetSubtree(ControlBase* top);
  void KillFocusControl();

  // window_create.cpp: creation, the layout's window attributes, sizing.
  LResult OnCreate();
  void AttachShadow(ControlBase*& root, uint32_t style);
  void SizeToLayout();
  void FitToWorkArea();
  void BindSysButtons();
  int OnSysButton(_Msg2* msg);
  bool SetShadowAttribute(std::u16string_view name, const char16_t* value);

  // window_messages.cpp: the message table's own entries.
  std::optional<LResult> OnCreateMessage(uint32_t, WParam, LParam);
  std::optional<LResult> OnSize(uint32_t, WParam, LParam);
  std::optional<LResult> OnPaintMessage(uint32_t, WParam, LParam);
  std::optional<LResult> OnNoNonClient(uint32_t, WParam, LParam);
  std::optional<LResult> OnNcActivate(uint32_t, WParam, LParam);
  std::optional<LResult> OnNcCalcSize(uint32_t, WParam, LParam);
  std::optional<LResult> OnSizeMove(uint32_t, WParam, LParam);
  std::optional<LResult> OnNcHitTest(uint32_t, WParam, LParam);
  std::optional<LResult> OnGetMinMaxInfo(uint32_t, WParam, LParam);
  std::optional<LResult> OnClose(uint32_t, WParam, LParam);
  std::optional<LResult> OnReflect(uint32_t, WParam, LParam);
  std::optional<LResult> OnNotify(uint32_t, WParam, LParam);
  std::optional<LResult> OnSysCommand(uint32_t, WParam, LParam);
  std::optional<LResult> OnDpiChanged(uint32_t, WParam, LParam);
  std::optional<LResult> OnInternal(uint32_t, WParam, LParam);
  std::optional<LResult> OnShadowImage(uint32_t, WParam, LParam);
  std::optional<LResult> OnShadowTheme(uint32_t, WParam, LParam);
  std::optional<LResult> OnGetObject(uint32_t, WParam, LParam);
  int HitTestCode(Point client) const;
  void SyncMaxRestore();

  // window_input.cpp: mouse and keyboard to controls.
  std::optional<LResult> OnSetCursor(uint32_t, WParam, LParam);
  std::optional<LResult> OnMouseMove(uint32_t, WParam, LParam);
  std::optional<LResult> OnButtonDown(uint32_t, WParam, LParam);
  std::optional<LResult> OnButtonUp(uint32_t, WParam, LParam);
  std::optional<LResult> OnContextMenu(uint32_t, WParam, LParam);
  std::optional<LResult> OnMiddleButtonDown(uint32_t, WParam, LParam);
  std::optional<LResult> OnMouseWheel(uint32_t, WParam, LParam);
  std::optional<LResult> OnMouseHover(uint32_t, WParam, LParam);
  std::optional<LResult> OnMouseLeave(uint32_t, WParam, LParam);
  std::optional<LResult> OnKey(uint32_t, WParam, LParam);
  std::optional<LResult> OnKillFocus(uint32_t, WParam, LParam);
  std::optional<LResult> OnCaptureChanged(uint32_t, WParam, LParam);
  // window_keys.cpp: the keys of a dialog and the focus across activations.
  std::optional<LResult> OnSetFocus(uint32_t, WParam, LParam);
  // An active window without a focus control gives the focus back to the
  // one that had it, else to the default button.
  void GiveFocusOnActivation();
  // Return or Escape that the focus control leaves: the default or cancel
  // button is activated. False when the key goes to the focus control.
  bool OnDialogKey(WParam key);
  ControlBase* FirstShown(const std::vector<std::u16string>& names) const;
  // The control at a point, or null for none or one of another window.
  ControlBase* OwnControlAt(Point client) const;
  bool UpdateHover(Point point, WParam wparam, LParam lparam);
  void SendTo(ControlBase* control, int type, WParam wparam, LParam lparam, uint16_t key, Point point);
  void OnTab();
  // A key press or a click puts the tooltip away until the mouse moves on.
  void HideToolTipForInput();

  // window_tooltip.cpp
  bool UpdateToolTip(Point client);
  uint32_t HoverTime() const;

  // window_paint.cpp
  void OnPaint();
  void AutoSizeBeforePaint();
  void FitLayeredUpdate(Rect& update, const Rect& client) const;
  void PresentUpdate(const Rect& update, const Rect& client);

  Hwnd hwnd_;
  ControlBase* root_ = nullptr;
  Size min_info_;
  Size max_info_;
  Size init_size_;
  Rect size_box_;
  Size round_corner_;
  Rect caption_;
  std::unique_ptr<IRender> render_;
  bool layered_ = false;
  uint8_t layered_alpha_ = 255;
  bool force_paint_ = true;
  Hwnd tooltip_;
  vq::win::ToolInfo tool_info_;
  std::u16string tool_text_;
  ControlBase* focus_ = nullptr;
  // The focus control when the window lost the native focus; it gets the
  // focus back when the window does.
  ControlBase* last_focus_ = nullptr;
  std::vector<std::u16string> default_buttons_;
  std::vector<std::u16string> cancel_buttons_;
  ControlBase* mouse_ = nullptr;
  ControlBase* hover_ = nullptr;
  ControlBase* pressed_ = nullptr;
  Point last_mouse_;
  bool need_layout_ = false;
  bool tracking_ = false;
  // Where a key press or click hid the tooltip; none shows before the mouse
  // leaves that point.
  std::optional<Point> tip_held_at_;
  // The character of a Tab that moved the focus is not typed.
  bool swallow_tab_char_ = false;
  bool captured_ = false;
  Rect invalid_;
  std::map<std::u16string, std::vector<ControlBase*>> option_groups_;
  std::vector<ControlBase*> cleanup_;
  bool cleanup_posted_ = false;
  std::map<std::u16string, ControlBase*, std::less<>> names_;
  WindowShadow shadow_;
  int dpi_scale_ = 100;
  IMessageFilter* filter_ = nullptr;
  IDispEvent* sink_ = nullptr;
  std::u16string xml_dir_;
  std::u16string xml_file_;
  std::u16string class_name_ = kWindowClassName;
  uint32_t class_style_ = 0;
  ControlBase* sys_close_ = nullptr;
  ControlBase* sys_min_ = nullptr;
  ControlBase* sys_max_ = nullptr;
  ControlBase* sys_restore_ = nullptr;
  bool sizing_ = false;
  vq::win::Cursor saved_cursor_;
  bool shadow_window_ = false;
  // Messages of this window being handled right now; the deletion after
  // WM_NCDESTROY waits for the outermost to end.
  int message_depth_ = 0;
  bool delete_pending_ = false;
  IRawElementProviderSimple* accessible_ = nullptr;
};

// The first control of a subtree whose name equals `name` ignoring case.
ControlBase* FindControlInTree(ControlBase* top, std::u16string_view name);

// Creates a window from the layout `folder` + `file` with `sink` (may be
// null) and class style CS_DBLCLKS. A null rect is all zeros: the window
// takes its size from the layout at (0, 0). Null on failure, when nothing
// of the window is left.
Hwnd CreateWindowFromXml(const char16_t* folder, const char16_t* file, IDispEvent* sink, Hwnd parent,
                         const char16_t* title, uint32_t style, uint32_t ex_style, const Rect* rect);

}  // namespace zuruva
