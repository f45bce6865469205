#include "platform/window/keyboard_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace vq::win {
namespace {

std::u16string key_name(uint32_t vk) {
  char16_t buffer[64];
  const auto bits = map_virtual_key(vk, MAPVK_VK_TO_VSC) << 16 | (is_extended_key(vk) ? 1u << 24 : 0u);
  const int32_t n = get_key_name_text(static_cast<LParam>(bits), buffer, 64);
  return std::u16string(buffer, static_cast<size_t>(n));
}

TEST(KeyboardLayout, NamesKeysByScanCode) {
  struct Case {
    const char* name;
    uint32_t vk;
    std::u16string expected;
  } cases[] = {
      {"ctrl", VK_CONTROL, u"Ctrl"},
      {"shift", VK_SHIFT, u"Shift"},
      {"alt", VK_MENU, u"Alt"},
      {"letter", 'A', u"A"},
      {"digit", '7', u"7"},
      {"function", VK_F1 + 11, u"F12"},
      {"extended", VK_DELETE, u"Delete"},
      {"numpad twin", VK_DECIMAL, u"Num Del"},
      {"right ctrl", VK_RCONTROL, u"Right Ctrl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(key_name(c.vk), c.expected);
  }
  char16_t small[3];
  EXPECT_EQ(get_key_name_text(static_cast<LParam>(0x1D << 16), small, 3), 2) << "cut to the buffer";
  EXPECT_EQ(std::u16string(small), u"Ct");
  EXPECT_EQ(get_key_name_text(static_cast<LParam>(0x7F << 16), small, 3), 0);
}

TEST(KeyboardLayout, MapsBetweenKeysScanCodesAndCharacters) {
  EXPECT_EQ(map_virtual_key(VK_LSHIFT, MAPVK_VK_TO_VSC), 0x2Au);
  EXPECT_EQ(map_virtual_key(VK_RSHIFT, MAPVK_VK_TO_VSC), 0x36u);
  EXPECT_EQ(map_virtual_key(0x36, MAPVK_VSC_TO_VK), VK_SHIFT) << "left and right are not told apart";
  EXPECT_EQ(map_virtual_key(0x1E, MAPVK_VSC_TO_VK), static_cast<uint32_t>('A'));
  EXPECT_EQ(map_virtual_key('Q', MAPVK_VK_TO_CHAR), static_cast<uint32_t>('Q'));
  EXPECT_EQ(map_virtual_key(VK_OEM_2, MAPVK_VK_TO_CHAR), static_cast<uint32_t>('/'));
  EXPECT_EQ(map_virtual_key(VK_F1, MAPVK_VK_TO_CHAR), 0u);
  EXPECT_EQ(map_virtual_key(0xFF, MAPVK_VK_TO_VSC), 0u);
}

TEST(KeyboardLayout, TypesCharactersWithModifiers) {
  struct Case {
    const char* name;
    uint32_t vk;
    KeyModifiers mods;
    char16_t expected;
  } cases[] = {
      {"plain letter", 'A', {}, u'a'},
      {"shifted letter", 'A', {true, false, false}, u'A'},
      {"caps lock", 'A', {false, false, true}, u'A'},
      {"shift undoes caps lock", 'A', {true, false, true}, u'a'},
      {"caps lock leaves digits", '1', {false, false, true}, u'1'},
      {"shifted digit", '1', {true, false, false}, u'!'},
      {"ctrl letter", 'C', {false, true, false}, char16_t(3)},
      {"ctrl digit", '1', {false, true, false}, 0},
      {"enter", VK_RETURN, {}, u'\r'},
      {"ctrl enter", VK_RETURN, {false, true, false}, u'\n'},
      {"numpad", VK_NUMPAD0 + 5, {}, u'5'},
      {"arrow", VK_LEFT, {}, 0},
      {"quote", VK_OEM_7, {true, false, false}, u'"'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(key_to_char(c.vk, c.mods), c.expected);
  }
}

}  // namespace
}  // namespace vq::win
