#include "platform/window/x11/x11_keys.h"

#include <X11/keysym.h>

#include <utility>

#include "platform/window/virtual_keys.h"

namespace vq::win::x11 {
namespace {

// Keys whose keysym is not a letter or digit. The first entry of a virtual
// key is the one synthetic input uses.
constexpr std::pair<KeySym, uint32_t> kKeys[] = {
    {XK_BackSpace, VK_BACK},
    {XK_Tab, VK_TAB},
    {XK_ISO_Left_Tab, VK_TAB},
    {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN},
    {XK_Shift_L, VK_SHIFT},
    {XK_Shift_R, VK_SHIFT},
    {XK_Control_L, VK_CONTROL},
    {XK_Control_R, VK_CONTROL},
    {XK_Alt_L, VK_MENU},
    {XK_Alt_R, VK_MENU},
    {XK_Pause, VK_PAUSE},
    {XK_Caps_Lock, VK_CAPITAL},
    {XK_Escape, VK_ESCAPE},
    {XK_space, VK_SPACE},
    {XK_Prior, VK_PRIOR},
    {XK_Next, VK_NEXT},
    {XK_End, VK_END},
    {XK_Home, VK_HOME},
    {XK_Left, VK_LEFT},
    {XK_Up, VK_UP},
    {XK_Right, VK_RIGHT},
    {XK_Down, VK_DOWN},
    {XK_Insert, VK_INSERT},
    {XK_Delete, VK_DELETE},
    {XK_Menu, VK_APPS},
    {XK_KP_Multiply, VK_MULTIPLY},
    {XK_KP_Add, VK_ADD},
    {XK_KP_Subtract, VK_SUBTRACT},
    {XK_KP_Decimal, VK_DECIMAL},
    {XK_KP_Divide, VK_DIVIDE},
    {XK_Num_Lock, VK_NUMLOCK},
    {XK_Scroll_Lock, VK_SCROLL},
    {XK_semicolon, VK_OEM_1},
    {XK_equal, VK_OEM_PLUS},
    {XK_comma, VK_OEM_COMMA},
    {XK_minus, VK_OEM_MINUS},
    {XK_period, VK_OEM_PERIOD},
    {XK_slash, VK_OEM_2},
    {XK_grave, VK_OEM_3},
    {XK_bracketleft, VK_OEM_4},
    {XK_backslash, VK_OEM_5},
    {XK_bracketright, VK_OEM_6},
    {XK_apostrophe, VK_OEM_7},
    {XK_KP_Home, VK_HOME},
    {XK_KP_End, VK_END},
    {XK_KP_Prior, VK_PRIOR},
    {XK_KP_Next, VK_NEXT},
    {XK_KP_Left, VK_LEFT},
    {XK_KP_Right, VK_RIGHT},
    {XK_KP_Up, VK_UP},
    {XK_KP_Down, VK_DOWN},
    {XK_KP_Insert, VK_INSERT},
    {XK_KP_Delete, VK_DELETE},
    {XK_ISO_Level3_Shift, VK_MENU},
    {XK_Meta_L, VK_MENU},
    {XK_Meta_R, VK_MENU},
    {XK_KP_Space, VK_SPACE},
    {XK_KP_Tab, VK_TAB},
    {XK_KP_Equal, VK_OEM_PLUS},
    {XK_Super_L, 0x5B},
    {XK_Super_R, 0x5C},
    {XK_Print, 0x2C},
};

}  // namespace

uint32_t virtual_key_of(KeySym keysym) {
  if (keysym >= XK_a && keysym <= XK_z)
    return static_cast<uint32_t>('A' + (keysym - XK_a));
  if (keysym >= XK_A && keysym <= XK_Z)
    return static_cast<uint32_t>(keysym);
  if (keysym >= XK_0 && keysym <= XK_9)
    return static_cast<uint32_t>(keysym);
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
    return VK_NUMPAD0 + static_cast<uint32_t>(keysym - XK_KP_0);
  if (keysym >= XK_F1 && keysym <= XK_F24)
    return VK_F1 + static_cast<uint32_t>(keysym - XK_F1);
  for (const auto& [sym, vk] : kKeys) {
    if (sym == keysym)
      return vk;
  }
  return 0;
}

KeySym keysym_of(uint32_t vk) {
  if (vk >= 'A' && vk <= 'Z')
    return XK_a + (vk - 'A');
  if (vk >= '0' && vk <= '9')
    return vk;
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
    return XK_KP_0 + (vk - VK_NUMPAD0);
  if (vk >= VK_F1 && vk < VK_F1 + 24)
    return XK_F1 + (vk - VK_F1);
  if (vk == VK_LSHIFT)
    return XK_Shift_L;
  if (vk == VK_RSHIFT)
    return XK_Shift_R;
  if (vk == VK_LCONTROL)
    return XK_Control_L;
  if (vk == VK_RCONTROL)
    return XK_Control_R;
  if (vk == VK_LMENU)
    return XK_Alt_L;
  if (vk == VK_RMENU)
    return XK_Alt_R;
  for (const auto& [sym, key] : kKeys) {
    if (key == vk)
      return sym;
  }
  return 0;
}

}  // namespace vq::win::x11
