// The hot-key edit in a native framework window, driven with keys.
#include "zuruva/controls/hot_key.h"

#include <gtest/gtest.h>

#include "platform/window/input.h"
#include "platform/window/virtual_keys.h"
#include "zuruva/testing/skin_session.h"
#include "zuruva/testing/window_helpers.h"

namespace zuruva::testing {
namespace {

using namespace vq::win;

class HotKeyTest : public ::testing::Test {
 protected:
  void TearDown() override { CloseAll(); }

  HotKey* Open() {
    hwnd_ = OpenWindow(
        u"<Window size='300,60'><VBox><HotKey name='h' width='200' height='30' nulltext='None'/>"
        u"</VBox></Window>",
        &sink_);
    ClickControl(hwnd_, u"h");
    return dynamic_cast<HotKey*>(WindowOf(hwnd_)->FindControl(u"h"));
  }
  static void Down(uint32_t vk) {
    TestDesktop().key_down(vk);
    Pump();
  }
  static void Up(uint32_t vk) {
    TestDesktop().key_up(vk);
    Pump();
  }

  RecordingSink sink_;
  Hwnd hwnd_{};
};

TEST_F(HotKeyTest, CtrlThenAGivesTheValueAndTheNames) {
  HotKey* key = Open();
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->GetTextString(), u"None");
  Down(VK_CONTROL);
  EXPECT_EQ(key->GetTextString(), u"Ctrl + ");
  Down('A');
  Up('A');
  EXPECT_EQ(key->value(), 0x0241);
  EXPECT_EQ(key->GetTextString(), u"Ctrl + A");
  Up(VK_CONTROL);
  EXPECT_EQ(key->value(), 0x0241);
  EXPECT_EQ(key->GetTextString(), u"Ctrl + A");
  uint16_t vk = 0;
  uint16_t modifiers = 0;
  key->GetHotKey(&vk, &modifiers);
  EXPECT_EQ(vk, 'A');
  EXPECT_EQ(modifiers, HOTKEYF_CONTROL);
  key->GetHotKey(nullptr, nullptr);

  // Holding a modifier again clears the value.
  Down(VK_SHIFT);
  EXPECT_EQ(key->value(), 0);
  EXPECT_EQ(key->GetTextString(), u"Shift + ");
  Up(VK_SHIFT);
  EXPECT_EQ(key->GetTextString(), u"None");
}

TEST_F(HotKeyTest, RefusedCombinationTakesTheReplacementModifiers) {
  HotKey* key = Open();
  key->SetRules(HKCOMB_NONE, HOTKEYF_CONTROL);
  Down((VK_F1 + 4));
  Up((VK_F1 + 4));
  EXPECT_EQ(key->value(), (HOTKEYF_CONTROL << 8) | (VK_F1 + 4));
  EXPECT_EQ(key->GetTextString(), u"Ctrl + F5");
  Down(VK_SHIFT);
  Down((VK_F1 + 4));
  EXPECT_EQ(key->value(), (HOTKEYF_SHIFT << 8) | (VK_F1 + 4)) << "Shift alone is allowed";
}

TEST_F(HotKeyTest, ClearingKeysEmptyTheValue) {
  for (uint32_t clear : {VK_BACK, VK_DELETE, VK_ESCAPE, VK_TAB, VK_RETURN, VK_SPACE}) {
    SCOPED_TRACE(clear);
    HotKey* key = Open();
    key->SetHotKey('B', HOTKEYF_ALT);
    EXPECT_EQ(key->GetTextString(), u"Alt + B");
    PressKey(clear);
    EXPECT_EQ(key->value(), 0);
    EXPECT_EQ(key->GetTextString(), u"None");
    CloseAll();
  }
}

TEST_F(HotKeyTest, ClicksChangeNothingAndTheCaretFollowsTheText) {
  HotKey* key = Open();
  key->SetHotKey('Q', HOTKEYF_CONTROL | HOTKEYF_SHIFT);
  EXPECT_EQ(key->GetTextString(), u"Ctrl + Shift + Q");
  const int after_long = key->caret_line().left;
  ClickControl(hwnd_, u"h");
  EXPECT_EQ(key->value(), ((HOTKEYF_CONTROL | HOTKEYF_SHIFT) << 8) | 'Q');
  key->SetHotKey('Q', 0);
  EXPECT_LT(key->caret_line().left, after_long);
  EXPECT_TRUE(key->caret_on());
}

}  // namespace
}  // namespace zuruva::testing
