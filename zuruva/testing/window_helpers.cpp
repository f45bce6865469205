#include "zuruva/testing/window_helpers.h"

#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "zuruva/core/control_base.h"
#include "zuruva/testing/skin_session.h"

namespace zuruva::testing {

using namespace vq::win;

int RecordingSink::OnEvent(_Msg* msg) {
  events_.push_back(
      SeenEvent{msg->type, msg->sender_name != nullptr ? msg->sender_name : u"", msg->wparam, msg->lparam});
  return tinywin::OnEvent(msg);
}

void RecordingSink::OnFinalMessage(Hwnd hwnd) {
  ++final_messages_;
  tinywin::OnFinalMessage(hwnd);
}

std::vector<std::string> RecordingSink::Lines(std::initializer_list<int> codes) const {
  std::vector<std::string> lines;
  for (const SeenEvent& e : events_) {
    for (int code : codes) {
      if (e.type == code)
        lines.push_back(std::to_string(e.type) + " " + std::string(e.name.begin(), e.name.end()));
    }
  }
  return lines;
}

Hwnd OpenWindow(const char16_t* layout, IDispEvent* sink, uint32_t ex_style) {
  const Hwnd hwnd = CreateWindowFromXml(u"", layout, sink, Hwnd{}, u"test", WS_POPUP | WS_VISIBLE, ex_style, nullptr);
  Pump();
  return hwnd;
}

Window* WindowOf(Hwnd hwnd) { return reinterpret_cast<Window*>(get_window_long_ptr(hwnd, GWL_USERDATA)); }

Point CenterOf(Hwnd hwnd, const char16_t* name) {
  const ControlBase* control = WindowOf(hwnd)->FindControl(name);
  const Rect r = control != nullptr ? control->GetScrolledPos() : Rect{};
  Point p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  client_to_screen(hwnd, &p);
  return p;
}

void Pump() { TestDesktop().pump_until_idle(); }

void MoveTo(Point screen) {
  TestDesktop().mouse_move(screen);
  Pump();
}

void Click(Point screen) {
  MoveTo(screen);
  TestDesktop().mouse_down(MouseButton::left, screen);
  TestDesktop().mouse_up(MouseButton::left, screen);
  Pump();
}

void ClickControl(Hwnd hwnd, const char16_t* name) { Click(CenterOf(hwnd, name)); }

void PressKey(uint32_t vk, bool shift) {
  if (shift)
    TestDesktop().key_down(VK_SHIFT);
  TestDesktop().key_down(vk);
  TestDesktop().key_up(vk);
  if (shift)
    TestDesktop().key_up(VK_SHIFT);
  Pump();
}

void CloseAll() {
  for (Hwnd h = find_window(kWindowClassName, nullptr); h; h = find_window(kWindowClassName, nullptr))
    destroy_window(h);
  Pump();
}

}  // namespace zuruva::testing
