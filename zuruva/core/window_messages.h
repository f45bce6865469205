// The messages between application code and framework windows, and between
// a window and its own queue. Parameters are given with each; results are 0
// unless said otherwise.
#pragma once

#include <cstdint>

#include "platform/window/message_ids.h"

namespace zuruva {

// wparam not 0: the event sink becomes lparam (an IDispEvent*, 0 detaches
// it). wparam 0: the current sink is stored where lparam (IDispEvent**)
// points, when it is not 0.
inline constexpr uint32_t UIM_DISPEVENT = vq::win::WM_APP + 1;
// lparam: a control name (const char16_t*); result: its IControl*, or 0.
inline constexpr uint32_t UIM_FINDCONTROL = vq::win::WM_APP + 2;
// lparam: a client point (Point*); result: the IControl* there, or 0.
inline constexpr uint32_t UIM_FINDCONTROLATPOINT = vq::win::WM_APP + 3;
// lparam: a Rect*; wparam not 0 sets the caption from it, 0 reads it.
inline constexpr uint32_t UIM_CAPTIONRECT = vq::win::WM_APP + 4;
// wparam 0, lparam an int*: receives the DPI scale in percent.
inline constexpr uint32_t UIM_GETDPISCALE = vq::win::WM_APP + 5;
// lparam: text; wparam not 0 sets the shadow image, 0 copies it into the
// buffer at lparam (kShadowImageChars at most, with the terminating zero).
inline constexpr uint32_t UIM_SHADOWIMAGE = vq::win::WM_APP + 6;
// Between a window and its companion shadow window; the window ignores it.
inline constexpr uint32_t UIM_SHOWSHADOW = vq::win::WM_APP + 7;
// Posted by the window to itself: deletes the controls waiting for it.
inline constexpr uint32_t UIM_DELAYEDCLEANUP = 0x87D1;
// Posted on every size change: shows "__max" or "__restore" to match.
inline constexpr uint32_t UIM_SYNCMAXRESTORE = 0x87D2;
// lparam: the message filter (an IMessageFilter*, 0 removes it).
inline constexpr uint32_t UIM_SETMESSAGEFILTER = 0x87D3;
inline constexpr uint32_t UIM_RESERVED = 0x87D4;  // no effect
inline constexpr uint32_t UIM_REDRAWROOT = 0x87D5;
// Drops the tree's loaded images; they load again at the next paint.
inline constexpr uint32_t UIM_RELOADIMAGES = 0x87D6;
// wparam not 0, lparam: a theme name of "global.xml" (const char16_t*)
// applied to the window's shadow box (its "bkcolor" is the shadow colour),
// the companion shadow window's included.
inline constexpr uint32_t UIM_SHADOWTHEME = 0x87D7;

inline constexpr int kShadowImageChars = 260;

// The close code "__close" passes with WM_CLOSE.
inline constexpr int kCloseBySysButton = 8;

}  // namespace zuruva
