// A framework window's control tree and what the tree needs of its window:
// the root (owned), the name index, the DPI scale, the skin folder, the
// renderer, the pending layout pass, the area to repaint, the tracked
// controls and the controls waiting for deletion. The native window (its
// creation, message handling, input and the copy to the screen) builds on
// this; until it exists a Window is a headless host that lays out and
// paints its tree into its renderer.
//
// UI thread only. Controls keep a plain pointer to their window and tell it
// when they are destroyed (ForgetControl), so the window never holds a
// pointer to a deleted control.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zuruva/core/basics.h"
#include "zuruva/core/events.h"
#include "zuruva/core/render.h"
#include "zuruva/core/weak.h"

namespace zuruva {

class BoxBase;
class ControlBase;

class Window : public WeakBase {
 public:
  Window();
  // Runs the delayed cleanup and deletes the tree and the renderer.
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Skin folder of the layout and its images (ends in a separator once set;
  // empty stays empty) and the layout file.
  void SetXmlDir(const char16_t* folder);
  void SetXmlFile(const char16_t* file);
  const std::u16string& GetXmlDir() const { return xml_dir_; }
  const std::u16string& GetXmlFile() const { return xml_file_; }

  // The renderer the tree paints into (made by InitRender, owned).
  void InitRender();
  IRender* GetRender() const { return render_.get(); }
  int GetDpiScale() const { return dpi_scale_; }
  void SetDpiScale(int scale) { dpi_scale_ = scale; }
  Hwnd GetHwnd() const { return hwnd_; }

  // Makes `control` the root: the previous root is detached and queued for
  // deletion, the new tree attached and its names indexed; a layout pass
  // becomes pending. False for null.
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
  // Detaches the control now and deletes it at the next cleanup run.
  void AddDelayedCleanup(ControlBase* control);
  void RunDelayedCleanup();
  size_t PendingCleanups() const { return cleanup_.size(); }

  ControlBase* GetFocusControl() const { return focus_; }
  void SetFocusControl(ControlBase* control);
  ControlBase* GetMouseControl() const { return mouse_; }
  Point GetLastMousePos() const { return last_mouse_; }

  // Raises an event of `control` that is not direct input; false without a
  // control.
  bool SendNotify(ControlBase* control, int code, vq::win::WParam wparam, vq::win::LParam lparam);
  // The application's event sink sees each event first; none is set yet.
  int DispatchToSink(_Msg2* msg);

  void SetNeedLayout(bool need) { need_layout_ = need; }
  bool NeedLayout() const { return need_layout_; }
  // Adds a client rect to the area to repaint.
  void Invalidate(const Rect& rect);
  // The area to repaint since the last take (empty when none).
  Rect TakeInvalidRect();

  // The layout pass of a paint: places the root in the client rect when it
  // must move, else each control whose arrangement is pending in place.
  void UpdateLayout(const Rect& client);
  // Paints the tree into the renderer, clipped to `update`.
  void PaintTree(const Rect& update);
  // Both, for a renderer of the client's size: what a paint does without a
  // native window. Resizing the renderer repaints everything.
  void LayoutAndPaint(Size client);

 private:
  void IndexNames(ControlBase* top);
  void ForgetSubtree(ControlBase* top);

  Hwnd hwnd_;
  ControlBase* root_ = nullptr;
  std::unique_ptr<IRender> render_;
  ControlBase* focus_ = nullptr;
  ControlBase* mouse_ = nullptr;
  ControlBase* hover_ = nullptr;
  ControlBase* pressed_ = nullptr;
  Point last_mouse_;
  bool need_layout_ = false;
  Rect invalid_;
  std::vector<ControlBase*> cleanup_;
  std::map<std::u16string, ControlBase*, std::less<>> names_;
  int dpi_scale_ = 100;
  std::u16string xml_dir_;
  std::u16string xml_file_;
};

// The first control of a subtree whose name equals `name` ignoring case.
ControlBase* FindControlInTree(ControlBase* top, std::u16string_view name);

}  // namespace zuruva
