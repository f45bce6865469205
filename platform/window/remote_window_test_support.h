// Tests only: what any process of the user could try on another program's
// windows through its window server, to show that nothing of the program's
// own protocol gets through. Handles are predictable (a slot index and a
// generation), so a stranger needs no lookup to name every window: message
// boxes, shadows, tooltips, child and message-only windows included.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/controls/tooltip.h"
#include "platform/window/remote_window.h"

namespace vq::win::testing {

struct NamedMessage {
  const char* name;
  uint32_t number;
};

// An address nothing is mapped at (and not a canonical one): a window that
// took it for a pointer would crash at once.
inline constexpr uint64_t kWildPointer = 0x4141414141414140ull;

// The layer's own messages that carry pointers: the tooltip control's.
inline constexpr NamedMessage kLayerMessages[] = {
    {"TTM_ACTIVATE", TTM_ACTIVATE},           {"TTM_SETDELAYTIME", TTM_SETDELAYTIME},
    {"TTM_TRACKACTIVATE", TTM_TRACKACTIVATE}, {"TTM_TRACKPOSITION", TTM_TRACKPOSITION},
    {"TTM_GETDELAYTIME", TTM_GETDELAYTIME},   {"TTM_SETMAXTIPWIDTH", TTM_SETMAXTIPWIDTH},
    {"TTM_ADDTOOLW", TTM_ADDTOOLW},           {"TTM_DELTOOLW", TTM_DELTOOLW},
    {"TTM_SETTOOLINFOW", TTM_SETTOOLINFOW},
};

// Every window of the serving process `pid` whose handle a stranger would
// guess first: the first two generations of the first kGuessedSlots slots.
inline constexpr uint32_t kGuessedSlots = 256;
std::vector<RemoteWindow> guess_remote_windows(int32_t pid);

// Every window of this process, for a test that serves its own windows: its
// handles have later generations than a stranger would try first.
std::vector<RemoteWindow> own_windows();

// Posts every message of the tables to every window with kWildPointer in
// wparam and in lparam, as another process would. What the server took, as
// "WINDOW NAME" lines (handle in hexadecimal): none when every post was
// refused.
std::vector<std::string> wild_posts_taken(const std::vector<RemoteWindow>& windows,
                                          std::initializer_list<std::span<const NamedMessage>> tables);

// The line the window server logs when it refuses `message` (WM_COPYDATA
// included) of this process to `window`, of class `window_class`.
std::u16string refusal_line(uint32_t message, const RemoteWindow& window, std::u16string_view window_class);

}  // namespace vq::win::testing
