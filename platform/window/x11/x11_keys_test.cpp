#include <gtest/gtest.h>

#include "platform/window/virtual_keys.h"
#include "platform/window/x11/x11_keys.h"

#include <X11/keysym.h>

namespace vq::win::x11 {
namespace {

TEST(X11Keys, KeysymsGiveTheLayersVirtualKeys) {
  struct Case {
    const char* name;
    KeySym keysym;
    uint32_t vk;
  };
  const Case cases[] = {
      {"lower-case letter", XK_q, 'Q'},
      {"upper-case letter", XK_Q, 'Q'},
      {"digit", XK_7, '7'},
      {"keypad digit", XK_KP_7, VK_NUMPAD0 + 7},
      {"function key", XK_F12, VK_F12},
      {"left shift is the generic shift", XK_Shift_L, VK_SHIFT},
      {"right control is the generic control", XK_Control_R, VK_CONTROL},
      {"alt", XK_Alt_L, VK_MENU},
      {"backward tab is tab", XK_ISO_Left_Tab, VK_TAB},
      {"keypad enter is return", XK_KP_Enter, VK_RETURN},
      {"punctuation", XK_bracketleft, VK_OEM_4},
      {"arrow", XK_Down, VK_DOWN},
      {"no code for it", XK_eacute, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(virtual_key_of(c.keysym), c.vk);
  }
}

TEST(X11Keys, EveryVirtualKeyWithAKeysymMapsBack) {
  for (uint32_t vk = 1; vk < 256; ++vk) {
    const KeySym keysym = keysym_of(vk);
    if (keysym == 0 || vk == VK_LSHIFT || vk == VK_RSHIFT || vk == VK_LCONTROL || vk == VK_RCONTROL || vk == VK_LMENU ||
        vk == VK_RMENU) {
      continue;  // sided modifiers come back as the generic key
    }
    SCOPED_TRACE(vk);
    EXPECT_EQ(virtual_key_of(keysym), vk);
  }
}

}  // namespace
}  // namespace vq::win::x11
