#include "platform/window/keyboard_layout.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vq::win {
namespace {

struct KeyInfo {
  uint32_t vk;
  uint16_t scan;
  bool extended;
  const char* name;
  char normal;   // typed without Shift; 0 for none
  char shifted;  // typed with Shift
};

// Generic keys come before their left/right variants, so a scan code finds
// the generic key first.
constexpr KeyInfo kKeys[] = {
    {VK_ESCAPE, 0x01, false, "Esc", 27, 27},
    {'1', 0x02, false, "1", '1', '!'},
    {'2', 0x03, false, "2", '2', '@'},
    {'3', 0x04, false, "3", '3', '#'},
    {'4', 0x05, false, "4", '4', '$'},
    {'5', 0x06, false, "5", '5', '%'},
    {'6', 0x07, false, "6", '6', '^'},
    {'7', 0x08, false, "7", '7', '&'},
    {'8', 0x09, false, "8", '8', '*'},
    {'9', 0x0A, false, "9", '9', '('},
    {'0', 0x0B, false, "0", '0', ')'},
    {VK_OEM_MINUS, 0x0C, false, "-", '-', '_'},
    {VK_OEM_PLUS, 0x0D, false, "=", '=', '+'},
    {VK_BACK, 0x0E, false, "Backspace", 8, 8},
    {VK_TAB, 0x0F, false, "Tab", 9, 9},
    {'Q', 0x10, false, "Q", 'q', 'Q'},
    {'W', 0x11, false, "W", 'w', 'W'},
    {'E', 0x12, false, "E", 'e', 'E'},
    {'R', 0x13, false, "R", 'r', 'R'},
    {'T', 0x14, false, "T", 't', 'T'},
    {'Y', 0x15, false, "Y", 'y', 'Y'},
    {'U', 0x16, false, "U", 'u', 'U'},
    {'I', 0x17, false, "I", 'i', 'I'},
    {'O', 0x18, false, "O", 'o', 'O'},
    {'P', 0x19, false, "P", 'p', 'P'},
    {VK_OEM_4, 0x1A, false, "[", '[', '{'},
    {VK_OEM_6, 0x1B, false, "]", ']', '}'},
    {VK_RETURN, 0x1C, false, "Enter", '\r', '\r'},
    {VK_CONTROL, 0x1D, false, "Ctrl", 0, 0},
    {VK_LCONTROL, 0x1D, false, "Ctrl", 0, 0},
    {VK_RCONTROL, 0x1D, true, "Right Ctrl", 0, 0},
    {'A', 0x1E, false, "A", 'a', 'A'},
    {'S', 0x1F, false, "S", 's', 'S'},
    {'D', 0x20, false, "D", 'd', 'D'},
    {'F', 0x21, false, "F", 'f', 'F'},
    {'G', 0x22, false, "G", 'g', 'G'},
    {'H', 0x23, false, "H", 'h', 'H'},
    {'J', 0x24, false, "J", 'j', 'J'},
    {'K', 0x25, false, "K", 'k', 'K'},
    {'L', 0x26, false, "L", 'l', 'L'},
    {VK_OEM_1, 0x27, false, ";", ';', ':'},
    {VK_OEM_7, 0x28, false, "'", '\'', '"'},
    {VK_OEM_3, 0x29, false, "`", '`', '~'},
    {VK_SHIFT, 0x2A, false, "Shift", 0, 0},
    {VK_LSHIFT, 0x2A, false, "Shift", 0, 0},
    {VK_OEM_5, 0x2B, false, "\\", '\\', '|'},
    {'Z', 0x2C, false, "Z", 'z', 'Z'},
    {'X', 0x2D, false, "X", 'x', 'X'},
    {'C', 0x2E, false, "C", 'c', 'C'},
    {'V', 0x2F, false, "V", 'v', 'V'},
    {'B', 0x30, false, "B", 'b', 'B'},
    {'N', 0x31, false, "N", 'n', 'N'},
    {'M', 0x32, false, "M", 'm', 'M'},
    {VK_OEM_COMMA, 0x33, false, ",", ',', '<'},
    {VK_OEM_PERIOD, 0x34, false, ".", '.', '>'},
    {VK_OEM_2, 0x35, false, "/", '/', '?'},
    {VK_DIVIDE, 0x35, true, "Num /", '/', '/'},
    {VK_RSHIFT, 0x36, false, "Right Shift", 0, 0},
    {VK_MULTIPLY, 0x37, false, "Num *", '*', '*'},
    {VK_MENU, 0x38, false, "Alt", 0, 0},
    {VK_LMENU, 0x38, false, "Alt", 0, 0},
    {VK_RMENU, 0x38, true, "Right Alt", 0, 0},
    {VK_SPACE, 0x39, false, "Space", ' ', ' '},
    {VK_CAPITAL, 0x3A, false, "Caps Lock", 0, 0},
    {VK_F1 + 0, 0x3B, false, "F1", 0, 0},
    {VK_F1 + 1, 0x3C, false, "F2", 0, 0},
    {VK_F1 + 2, 0x3D, false, "F3", 0, 0},
    {VK_F1 + 3, 0x3E, false, "F4", 0, 0},
    {VK_F1 + 4, 0x3F, false, "F5", 0, 0},
    {VK_F1 + 5, 0x40, false, "F6", 0, 0},
    {VK_F1 + 6, 0x41, false, "F7", 0, 0},
    {VK_F1 + 7, 0x42, false, "F8", 0, 0},
    {VK_F1 + 8, 0x43, false, "F9", 0, 0},
    {VK_F1 + 9, 0x44, false, "F10", 0, 0},
    {VK_NUMLOCK, 0x45, true, "Num Lock", 0, 0},
    {VK_SCROLL, 0x46, false, "Scroll Lock", 0, 0},
    {VK_NUMPAD0 + 7, 0x47, false, "Num 7", '7', '7'},
    {VK_NUMPAD0 + 8, 0x48, false, "Num 8", '8', '8'},
    {VK_NUMPAD0 + 9, 0x49, false, "Num 9", '9', '9'},
    {VK_SUBTRACT, 0x4A, false, "Num -", '-', '-'},
    {VK_NUMPAD0 + 4, 0x4B, false, "Num 4", '4', '4'},
    {VK_NUMPAD0 + 5, 0x4C, false, "Num 5", '5', '5'},
    {VK_NUMPAD0 + 6, 0x4D, false, "Num 6", '6', '6'},
    {VK_ADD, 0x4E, false, "Num +", '+', '+'},
    {VK_NUMPAD0 + 1, 0x4F, false, "Num 1", '1', '1'},
    {VK_NUMPAD0 + 2, 0x50, false, "Num 2", '2', '2'},
    {VK_NUMPAD0 + 3, 0x51, false, "Num 3", '3', '3'},
    {VK_NUMPAD0 + 0, 0x52, false, "Num 0", '0', '0'},
    {VK_DECIMAL, 0x53, false, "Num Del", '.', '.'},
    {VK_F1 + 10, 0x57, false, "F11", 0, 0},
    {VK_F1 + 11, 0x58, false, "F12", 0, 0},
    {VK_HOME, 0x47, true, "Home", 0, 0},
    {VK_UP, 0x48, true, "Up", 0, 0},
    {VK_PRIOR, 0x49, true, "Page Up", 0, 0},
    {VK_LEFT, 0x4B, true, "Left", 0, 0},
    {VK_RIGHT, 0x4D, true, "Right", 0, 0},
    {VK_END, 0x4F, true, "End", 0, 0},
    {VK_DOWN, 0x50, true, "Down", 0, 0},
    {VK_NEXT, 0x51, true, "Page Down", 0, 0},
    {VK_INSERT, 0x52, true, "Insert", 0, 0},
    {VK_DELETE, 0x53, true, "Delete", 0, 0},
    {VK_APPS, 0x5D, true, "Application", 0, 0},
};

const KeyInfo* by_vk(uint32_t vk) {
  const auto* it = std::find_if(std::begin(kKeys), std::end(kKeys), [vk](const KeyInfo& k) { return k.vk == vk; });
  return it == std::end(kKeys) ? nullptr : it;
}

const KeyInfo* by_scan(uint32_t scan, bool extended) {
  const auto* it = std::find_if(std::begin(kKeys), std::end(kKeys),
                                [&](const KeyInfo& k) { return k.scan == scan && k.extended == extended; });
  return it == std::end(kKeys) ? nullptr : it;
}

bool is_letter(uint32_t vk) { return vk >= 'A' && vk <= 'Z'; }

}  // namespace

char16_t key_to_char(uint32_t vk, KeyModifiers modifiers) {
  if (modifiers.ctrl && vk == VK_RETURN)
    return u'\n';  // Ctrl+Return types a line feed, as on Windows
  if (modifiers.ctrl)
    return is_letter(vk) ? static_cast<char16_t>(vk - 'A' + 1) : 0;
  const KeyInfo* k = by_vk(vk);
  if (!k || k->normal == 0)
    return 0;
  const bool upper = is_letter(vk) ? modifiers.shift != modifiers.caps_lock : modifiers.shift;
  return static_cast<char16_t>(static_cast<unsigned char>(upper ? k->shifted : k->normal));
}

uint32_t map_virtual_key(uint32_t code, uint32_t map_type) {
  switch (map_type) {
    case MAPVK_VK_TO_VSC: {
      const KeyInfo* k = by_vk(code);
      return k ? k->scan : 0;
    }
    case MAPVK_VSC_TO_VK: {
      const KeyInfo* k = by_scan(code & 0xFF, false);
      if (!k)
        return 0;
      return k->vk == VK_RSHIFT ? VK_SHIFT : k->vk;
    }
    case MAPVK_VK_TO_CHAR: {
      const KeyInfo* k = by_vk(code);
      if (!k || k->normal == 0)
        return 0;
      return is_letter(code) ? code : static_cast<unsigned char>(k->normal);
    }
    default: return 0;
  }
}

bool is_extended_key(uint32_t vk) {
  const KeyInfo* k = by_vk(vk);
  return k && k->extended;
}

int32_t get_key_name_text(LParam lparam, char16_t* buffer, int32_t size) {
  if (buffer == nullptr || size <= 0)
    return 0;
  const auto bits = static_cast<uint32_t>(lparam);
  const KeyInfo* k = by_scan((bits >> 16) & 0xFF, ((bits >> 24) & 1) != 0);
  const size_t length = k ? std::strlen(k->name) : 0;
  const auto n = static_cast<int32_t>(std::min<size_t>(length, static_cast<size_t>(size - 1)));
  for (int32_t i = 0; i < n; ++i)
    buffer[i] = static_cast<char16_t>(static_cast<unsigned char>(k->name[i]));
  buffer[n] = 0;
  return n;
}

}  // namespace vq::win
