// Native framework windows on the test session's headless desktop: a sink
// that records every event its window raises, opening a window from layout
// text, and a user's mouse and keys at controls found by name.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "zuruva/core/tinywin.h"
#include "zuruva/core/window.h"

namespace zuruva::testing {

struct SeenEvent {
  int type;
  std::u16string name;
  WParam wparam;
  LParam lparam;
};

class RecordingSink : public tinywin {
 public:
  int OnEvent(_Msg* msg) override;
  void OnFinalMessage(Hwnd hwnd) override;
  // "code name" per recorded event whose code is listed, in order.
  std::vector<std::string> Lines(std::initializer_list<int> codes) const;
  void Clear() { events_.clear(); }
  const std::vector<SeenEvent>& events() const { return events_; }
  int final_messages() const { return final_messages_; }

 private:
  std::vector<SeenEvent> events_;
  int final_messages_ = 0;
};

// A shown window made from layout text; its first paint has laid it out.
// Null when the layout gives no window.
Hwnd OpenWindow(const char16_t* layout, IDispEvent* sink, uint32_t ex_style = 0);
Window* WindowOf(Hwnd hwnd);
// The screen point at the middle of a named control.
vq::win::Point CenterOf(Hwnd hwnd, const char16_t* name);
// Runs the UI thread until nothing is due (the clock stands still).
void Pump();
void MoveTo(vq::win::Point screen);
void Click(vq::win::Point screen);
void ClickControl(Hwnd hwnd, const char16_t* name);
// A key pressed and released, with Shift held when asked.
void PressKey(uint32_t vk, bool shift = false);
void CloseAll();

}  // namespace zuruva::testing
