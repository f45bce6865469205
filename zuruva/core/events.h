// Events of controls: the named event codes, the record handed to handlers
// and the handler lists a control or box keeps per code.
//
// An event record lives on the stack of whoever raised it for one dispatch;
// nobody keeps it. Handler lists run on the UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "zuruva/core/basics.h"

namespace zuruva {

class ControlBase;
class IControl;

// The codes that have names in layouts ("Event" type="..."), and a few that
// the framework raises without one.
inline constexpr int EVENT_ALL = 1;  // handler lists only: runs for every code
inline constexpr int EVENT_KEYDOWN = 3;
inline constexpr int EVENT_KEYUP = 4;
inline constexpr int EVENT_CHAR = 5;
inline constexpr int EVENT_SYSCHAR = 6;
inline constexpr int EVENT_SYSKEYDOWN = 7;
inline constexpr int EVENT_SYSKEYUP = 8;
inline constexpr int EVENT_MOUSEMOVE = 11;
inline constexpr int EVENT_MOUSEENTER = 12;
inline constexpr int EVENT_MOUSELEAVE = 13;
inline constexpr int EVENT_MOUSEHOVER = 14;
inline constexpr int EVENT_BUTTONDOWN = 15;
inline constexpr int EVENT_BUTTONUP = 16;
inline constexpr int EVENT_RBUTTONDOWN = 17;
inline constexpr int EVENT_RBUTTONUP = 18;
inline constexpr int EVENT_DOUBLECLICK = 19;
inline constexpr int EVENT_MENU = 20;
inline constexpr int EVENT_SCROLLWHEEL = 21;
// Touch and pointer input: the windowing layer never produces it.
inline constexpr int EVENT_TOUCHDOWN = 24;
inline constexpr int EVENT_TOUCHMOVE = 25;
inline constexpr int EVENT_TOUCHUP = 26;
inline constexpr int EVENT_POINTERDOWN = 29;
inline constexpr int EVENT_POINTERMOVE = 30;
inline constexpr int EVENT_POINTERUP = 31;
inline constexpr int EVENT_SETFOCUS = 33;
inline constexpr int EVENT_KILLFOCUS = 34;
inline constexpr int EVENT_IME_STARTCOMPOSITION = 35;
inline constexpr int EVENT_IME_ENDCOMPOSITION = 36;
inline constexpr int EVENT_WINDOWSIZE = 37;
inline constexpr int EVENT_SETCURSOR = 38;
inline constexpr int EVENT_CLICK = 39;
inline constexpr int EVENT_SELECT = 40;
inline constexpr int EVENT_UNSELECT = 41;
inline constexpr int EVENT_RETURN = 43;
inline constexpr int EVENT_TAB = 44;
inline constexpr int EVENT_SCROLLCHANGE = 46;
inline constexpr int EVENT_VALUECHANGE = 47;
inline constexpr int EVENT_POSCHANGED = 48;
// The requests of the virtual lists to the handlers bound to them: wparam
// and lparam are given with each list's operations.
inline constexpr int NOTIFY_VIRTUAL_CREATE_ITEM = 50;
inline constexpr int NOTIFY_VIRTUAL_BIND_ITEM = 51;
inline constexpr int NOTIFY_VIRTUAL_GET_COUNT = 52;
inline constexpr int NOTIFY_VIRTUAL_RELEASE_ITEM = 53;

// Codes the window uses between itself and its controls; they never reach
// a sink or a handler list.
inline constexpr int EVENT_INTERNAL_PRESS = -1000;
inline constexpr int EVENT_INTERNAL_CONTEXTMENU = -999;
inline constexpr int EVENT_INTERNAL_FOCUSGAINED = -998;
inline constexpr int EVENT_INTERNAL_FOCUSLOST = -997;
// The middle button pressed over a control: the desktop's paste of the
// selected text (X's PRIMARY) into an edit there.
inline constexpr int EVENT_INTERNAL_MIDDLECLICK = -996;
// The press ended without a release: the window lost the mouse capture
// (a window of the program became modal over it, or another took the
// mouse). The control forgets the press and does nothing.
inline constexpr int EVENT_INTERNAL_CANCELPRESS = -995;
inline bool IsInternalEvent(int code) { return code >= EVENT_INTERNAL_PRESS && code <= EVENT_INTERNAL_CANCELPRESS; }
// The mouse codes (11 to 21) that a control not taking the mouse passes on.
inline bool IsMouseEvent(int code) { return code >= EVENT_MOUSEMOVE && code <= EVENT_SCROLLWHEEL; }

// The code of an event name (names compare exactly); 0 for null or unknown.
int GetEventCode(const char16_t* name);

// One event. `sender` is the control's public face (null when it has
// none), `sender_control` its implementation; `sender_name` stays owned by
// the control. A sink or handler that sets `handled` ends the dispatch.
struct _Msg {
  int type = 0;
  IControl* sender = nullptr;
  uint32_t timestamp = 0;
  int x = 0;
  int y = 0;
  uint16_t key = 0;
  vq::win::WParam wparam = 0;
  vq::win::LParam lparam = 0;
  float value = 0;
  Hwnd window;
  const char16_t* sender_name = nullptr;
  int32_t handled = 0;
  ControlBase* sender_control = nullptr;
};
using _Msg2 = _Msg;

// A handler returns 0 to stop the rest of its list.
using EventHandler = std::function<int(_Msg2*)>;

// Handler lists by event code, each run in the order handlers were added.
class EventHandlers {
 public:
  void Add(int code, EventHandler handler) { lists_[code].push_back(std::move(handler)); }
  bool Has(int code) const { return lists_.count(code) != 0; }
  bool empty() const { return lists_.empty(); }
  size_t CountFor(int code) const;
  // Runs the list of `code` until a handler returns 0. Nothing when there is
  // no such list. The list is copied first, so a handler may add handlers or
  // end the owner; the caller checks the owner's liveness afterwards.
  enum class Outcome { kNoList, kRanToEnd, kStopped };
  Outcome Run(int code, _Msg2* msg) const;

 private:
  std::map<int, std::vector<EventHandler>> lists_;
};

}  // namespace zuruva
