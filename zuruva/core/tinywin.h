// The event sink most application windows derive from: handlers bound by
// control name or by control pointer and event code, at most one per
// (name, code) and per (pointer, code), bound before or after the window
// exists. For an event, the pointer's handler runs if there is one for the
// code, else the name's; code 1 ("all") is no wildcard here. A handler
// stops the control's own handling by setting the record's handled flag.
// A pointer's bindings end with its control: a control made later at the
// same address starts with none.
//
// The sink lives apart from its window: destroying it detaches it from a
// window that still exists, so later events reach no application code. UI
// thread only.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "zuruva/core/weak.h"
#include "zuruva/core/window_sink.h"

namespace zuruva {

class IControl;

class tinywin : public IDispEvent {
 public:
  using Handler = std::function<void(_Msg*)>;

  tinywin() = default;
  ~tinywin() override;
  tinywin(const tinywin&) = delete;
  tinywin& operator=(const tinywin&) = delete;

  // Replaces the handler already bound under the same key. The name need
  // not exist yet.
  void Bind(std::u16string_view name, int code, Handler handler);
  // For controls whose names are not unique, such as reused child layouts.
  void BindControl(IControl* control, int code, Handler handler);

  // The native window between OnStartMessage and OnFinalMessage.
  Hwnd GetHwnd() const { return hwnd_; }

  int GetWndClassName(vq::win::WndClass* wndclass) override;
  int OnEvent(_Msg* msg) override;
  vq::win::LResult HandleMessage(uint32_t message, vq::win::WParam wparam, vq::win::LParam lparam,
                                 bool& handled) override;
  void OnStartMessage(Hwnd hwnd) override { hwnd_ = hwnd; }
  void OnFinalMessage(Hwnd) override { hwnd_ = Hwnd{}; }

 protected:
  Hwnd hwnd_;

 private:
  std::map<std::u16string, std::map<int, Handler>, std::less<>> by_name_;
  struct ControlHandlers {
    WeakRef alive;  // the bound control's
    std::map<int, Handler> handlers;
  };
  std::map<IControl*, ControlHandlers> by_control_;
};

}  // namespace zuruva
