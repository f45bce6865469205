// Tests only: the framework's own messages from WM_USER up, which its
// windows take from their own process, many with pointers, so that a
// program's tests can show that another process gets none of them through.
#pragma once

#include "platform/window/message_ids.h"
#include "platform/window/remote_window_test_support.h"
#include "zuruva/core/timer_manager.h"
#include "zuruva/core/window_messages.h"

namespace zuruva::testing {

// The reflection of a child's notice to the child (its number + 0x2000).
inline constexpr uint32_t kReflected = 0x2000;

inline constexpr vq::win::testing::NamedMessage kFrameworkMessages[] = {
    {"UIM_TIMER", UIM_TIMER},
    {"UIM_DISPEVENT", UIM_DISPEVENT},
    {"UIM_FINDCONTROL", UIM_FINDCONTROL},
    {"UIM_FINDCONTROLATPOINT", UIM_FINDCONTROLATPOINT},
    {"UIM_CAPTIONRECT", UIM_CAPTIONRECT},
    {"UIM_GETDPISCALE", UIM_GETDPISCALE},
    {"UIM_SHADOWIMAGE", UIM_SHADOWIMAGE},
    {"UIM_SHOWSHADOW", UIM_SHOWSHADOW},
    {"UIM_DELAYEDCLEANUP", UIM_DELAYEDCLEANUP},
    {"UIM_SYNCMAXRESTORE", UIM_SYNCMAXRESTORE},
    {"UIM_SETMESSAGEFILTER", UIM_SETMESSAGEFILTER},
    {"UIM_RESERVED", UIM_RESERVED},
    {"UIM_REDRAWROOT", UIM_REDRAWROOT},
    {"UIM_RELOADIMAGES", UIM_RELOADIMAGES},
    {"UIM_SHADOWTHEME", UIM_SHADOWTHEME},
    {"reflected WM_NOTIFY", kReflected + vq::win::WM_NOTIFY},
    {"reflected WM_COMMAND", kReflected + vq::win::WM_COMMAND},
    {"reflected WM_CTLCOLOREDIT", kReflected + vq::win::WM_CTLCOLOREDIT},
    {"reflected WM_CTLCOLORSTATIC", kReflected + vq::win::WM_CTLCOLORSTATIC},
    {"the accessibility bridge's task", vq::win::WM_APP + 0x2A7},
    {"the accessibility bridge's end", vq::win::WM_APP + 0x2A8},
};

}  // namespace zuruva::testing
