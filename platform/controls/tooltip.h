// The common tooltip control: a top-most pop-up of class "tooltips_class32"
// that shows a short text beside the mouse for the tools of its owner,
// driven by TTM_ messages with the Windows numbers and records of our own
// declaration.
//
// Tips show by tracking activation only: the owner says when a tip shows
// (TTM_TRACKACTIVATE) and what it says (TTM_SETTOOLINFOW). A tool with
// TTF_TRACK shows at the screen point of TTM_TRACKPOSITION; any other tool
// shows just below the cursor. The tip stays inside the monitor's work area
// (above the cursor when there is no room below), wraps at the width of
// TTM_SETMAXTIPWIDTH, never takes the mouse or the activation, and its
// window text is the text shown (empty while hidden). Texts are copied.
// Messages arrive on the thread that created the control.
#pragma once

#include <cstdint>

#include "platform/window/message_ids.h"
#include "platform/window/win_types.h"

namespace vq::win {

inline constexpr const char16_t* TOOLTIPS_CLASS = u"tooltips_class32";

// Window styles of the control.
inline constexpr uint32_t TTS_ALWAYSTIP = 0x01;
inline constexpr uint32_t TTS_NOPREFIX = 0x02;

// ToolInfo flags.
inline constexpr uint32_t TTF_IDISHWND = 0x0001;
inline constexpr uint32_t TTF_TRACK = 0x0020;
inline constexpr uint32_t TTF_ABSOLUTE = 0x0080;

inline constexpr uint32_t TTM_ACTIVATE = WM_USER + 1;
inline constexpr uint32_t TTM_SETDELAYTIME = WM_USER + 3;
inline constexpr uint32_t TTM_TRACKACTIVATE = WM_USER + 17;
inline constexpr uint32_t TTM_TRACKPOSITION = WM_USER + 18;
inline constexpr uint32_t TTM_GETDELAYTIME = WM_USER + 21;
inline constexpr uint32_t TTM_SETMAXTIPWIDTH = WM_USER + 24;
inline constexpr uint32_t TTM_ADDTOOLW = WM_USER + 50;
inline constexpr uint32_t TTM_DELTOOLW = WM_USER + 51;
inline constexpr uint32_t TTM_SETTOOLINFOW = WM_USER + 54;

// Delays of TTM_SETDELAYTIME / TTM_GETDELAYTIME (milliseconds).
inline constexpr uint32_t TTDT_AUTOMATIC = 0;
inline constexpr uint32_t TTDT_RESHOW = 1;
inline constexpr uint32_t TTDT_AUTOPOP = 2;
inline constexpr uint32_t TTDT_INITIAL = 3;

// One tool: a window and an id name it (with TTF_IDISHWND the id is a
// window handle's value). `text` is read when the record is handed over.
struct ToolInfo {
  uint32_t size = sizeof(ToolInfo);
  uint32_t flags = 0;
  Hwnd hwnd;
  uintptr_t id = 0;
  Rect rect;
  void* instance = nullptr;
  const char16_t* text = nullptr;
  LParam lparam = 0;
};

// The header of WM_NOTIFY records.
struct NmHdr {
  Hwnd hwnd_from;
  uintptr_t id_from = 0;
  uint32_t code = 0;
};

// Registers the class; true when it is registered now or was before.
bool register_tooltip_class();

}  // namespace vq::win
