// A framework window without a native one for control tests: a layout is
// built into it, laid out and painted into its renderer at a client size,
// and its events reach a recording sink all the same.
#pragma once

#include <string>
#include <vector>

#include "zuruva/core/window.h"
#include "zuruva/testing/window_helpers.h"

namespace zuruva::testing {

class HostedWindow {
 public:
  HostedWindow() { window_.InitRender(); }
  // Builds the layout text as the window's root, paints it and forgets the
  // events of the building.
  ControlBase* Build(const char16_t* xml, Size client = Size{300, 200});
  // Lays out what is pending and paints what changed.
  void Paint() { window_.LayoutAndPaint(client_); }
  ControlBase* Find(const char16_t* name) const { return window_.FindControl(name); }
  template <typename T>
  T* FindAs(const char16_t* name) const {
    return dynamic_cast<T*>(Find(name));
  }
  // The painted colour at a client point (un-premultiplied ARGB).
  ARGB At(int x, int y);
  // "code name" of the recorded events with these codes, in order.
  std::vector<std::string> Lines(std::initializer_list<int> codes) const { return sink_.Lines(codes); }

  RecordingSink& sink() { return sink_; }
  Window& window() { return window_; }

 private:
  RecordingSink sink_;
  Window window_{&sink_};
  Size client_;
};

}  // namespace zuruva::testing
