// The message box and the toast as a user meets them: which buttons show,
// what each answers, the rich lines' blanks, the modal loop with queue 0
// and WM_QUIT, and the toast's three seconds.
#include "mainapp/windows/message_tips.h"

#include <gtest/gtest.h>

#include <optional>

#include "mainapp/foundation/thread_pool.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/windows/notify_tips.h"
#include "mainapp/windows/window_test_support.h"
#include "platform/text/utf.h"
#include "platform/window/input.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"

namespace {

using namespace vq::win;
using vq::testing::BoxAnswerer;
using vq::testing::SeenBox;
using vq::testing::TopMessageBox;

class MessageTipsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    register_class(WndClass{0, def_window_proc, {}, u"TipsOwner"});
    owner_ = create_window_ex(0, u"TipsOwner", u"", WS_OVERLAPPEDWINDOW, 100, 60, 1000, 600, Hwnd{}, 0, nullptr);
    show_window(owner_, SW_SHOW);
    session_.desktop().pump_until_idle();
  }
  void TearDown() override {
    destroy_window(owner_);
    session_.RunFor(3000);
  }
  std::optional<SeenBox> Show(const MessageTipsParam& param, const char16_t* answer, int* result) {
    BoxAnswerer boxes(session_.desktop());
    if (answer != nullptr)
      boxes.Queue(answer);
    *result = ShowMessageTips(owner_, param);
    if (boxes.seen().empty())
      return std::nullopt;
    return boxes.seen().front();
  }

  vq::testing::ProductSkinSession session_;
  Hwnd owner_;
};

TEST_F(MessageTipsTest, EachButtonShowsWithItsTextAndAnswersForItself) {
  struct Case {
    const char* name;
    std::u16string cancel;
    std::u16string ok;
    int close_button;
    const char16_t* answer;
    std::vector<std::u16string> buttons;
    int result;
  };
  const Case cases[] = {
      {"OK only, OK", u"", u"Refresh", 1, u"ok", {u"close", u"Refresh"}, kTipsResultOk},
      {"OK only, closed", u"", u"OK", 1, u"close", {u"close", u"OK"}, kTipsResultClose},
      {"cancel only", u"Exit", u"", 1, u"cancel", {u"close", u"Exit"}, kTipsResultCancel},
      {"both, cancel", u"Home", u"Continue", 1, u"cancel", {u"close", u"Home", u"Continue"}, kTipsResultCancel},
      {"no close button", u"", u"OK", 0, u"ok", {u"OK"}, kTipsResultOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageTipsParam param(c.cancel, c.ok, std::u16string(u"Partition info changed. Refresh before scanning."));
    param.close_button = c.close_button;
    int result = -5;
    const std::optional<SeenBox> seen = Show(param, c.answer, &result);
    ASSERT_TRUE(seen);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(seen->buttons, c.buttons);
    EXPECT_EQ(seen->title, u"Vaultiq") << "the product name unless changed";
    EXPECT_EQ(seen->window_title, seen->title);
    EXPECT_EQ(seen->page, kTipsLayoutNormal);
    EXPECT_TRUE(is_window_enabled(owner_)) << "the owner is enabled again";
    EXPECT_FALSE(TopMessageBox());
  }
}

// A keyboard user answers the box of the product's own layout: Return and
// Space press OK (Cancel when it is alone), Escape the close button. A key
// the box leaves unanswered is found when the box is still open once the
// key's messages are handled; the test then closes it.
TEST_F(MessageTipsTest, ReturnSpaceAndEscapeAnswerTheBox) {
  struct Case {
    const char* name;
    MessageTipsParam param;
    uint32_t key;
    int result;
  };
  const MessageTipsParam both(u"Exit", u"Continue", u"Are you sure you want to Exit?");
  const MessageTipsParam cancel_only(u"Exit", u"", u"Are you sure you want to Exit?");
  const MessageTipsParam rich(
      u"Exit", u"Continue",
      std::vector<MessageTipsLine>{{u"Current scan results", u"color_333333"}, {u"may be lost", u"color_ff0000"}});
  const Case cases[] = {
      {"OK and Cancel, Return", both, VK_RETURN, kTipsResultOk},
      {"OK and Cancel, Space", both, VK_SPACE, kTipsResultOk},
      {"OK and Cancel, Escape", both, VK_ESCAPE, kTipsResultClose},
      {"Cancel alone, Return", cancel_only, VK_RETURN, kTipsResultCancel},
      {"Cancel alone, Space", cancel_only, VK_SPACE, kTipsResultCancel},
      {"Cancel alone, Escape", cancel_only, VK_ESCAPE, kTipsResultClose},
      {"rich, Return", rich, VK_RETURN, kTipsResultOk},
      {"rich, Escape", rich, VK_ESCAPE, kTipsResultClose},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Hwnd pressed;
    bool answered = true;
    const uint64_t hook = add_idle_hook([&] {
      const Hwnd box = TopMessageBox();
      if (!box || !is_window_visible(box))
        return false;
      if (box != pressed) {
        pressed = box;
        session_.desktop().key_down(c.key);
        session_.desktop().key_up(c.key);
      } else {
        answered = false;
        post_message(box, WM_CLOSE, 0, 0);
      }
      return false;
    });
    const int result = ShowMessageTips(owner_, c.param);
    remove_idle_hook(hook);
    EXPECT_TRUE(pressed) << "the box showed";
    EXPECT_TRUE(answered) << "the key left the box open";
    EXPECT_EQ(result, c.result);
  }
}

TEST_F(MessageTipsTest, EachLayoutShowsItsPageAndIconZeroShowsNone) {
  struct Case {
    const char* name;
    MessageTipsParam param;
    int icon;
    int page;
    std::u16string text;
    bool icon_shown;
  };
  MessageTipsParam loading(u"", u"", u"");
  loading.layout = kTipsLayoutLoading;
  loading.loading_title = u"Preparing the recovery";
  loading.loading_sub_title = u"Please wait";
  const Case cases[] = {
      {"plain", MessageTipsParam(u"", u"OK", u"Done."), kTipsIconBlueInfo, kTipsLayoutNormal, u"Done.", true},
      {"plain without icon", MessageTipsParam(u"", u"OK", u"Done."), kTipsIconNone, kTipsLayoutNormal, u"Done.", false},
      {"rich",
       MessageTipsParam(u"", u"OK", std::vector<MessageTipsLine>{{u"A", u"color_333333"}, {u"B", u"color_ff0000"}}),
       kTipsIconGreenOk, kTipsLayoutRich, u"A B", true},
      {"rich without icon", MessageTipsParam(u"", u"OK", std::vector<MessageTipsLine>{{u"A", u"color_333333"}}),
       kTipsIconNone, kTipsLayoutRich, u"A", false},
      {"loading", loading, kTipsIconNone, kTipsLayoutLoading, u"Preparing the recovery", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageTipsParam param = c.param;
    param.icon = c.icon;
    int result = 0;
    const std::optional<SeenBox> seen = Show(param, u"close", &result);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->page, c.page);
    EXPECT_EQ(seen->text, c.text);
    EXPECT_EQ(seen->icon, c.icon_shown);
    if (c.page == kTipsLayoutLoading) {
      EXPECT_EQ(seen->sub_text, u"Please wait");
    }
  }
}

TEST(MessageTipsLines, BlanksSeparateLinesWhereWordsAreSeparated) {
  const std::vector<MessageTipsLine> lines = {{u"Are you sure you want to Exit?\n", u"color_333333"},
                                              {u"Current scan results", u"color_333333"},
                                              {u"may be lost", u"color_ff0000"},
                                              {u", recover immediately.", u"color_333333"}};
  struct Case {
    const char* name;
    bool separate;
    std::vector<std::u16string> texts;
  };
  const Case cases[] = {
      {"English and Russian",
       true,
       {u"Are you sure you want to Exit?\n", u"Current scan results", u" may be lost", u", recover immediately."}},
      {"Chinese",
       false,
       {u"Are you sure you want to Exit?\n", u"Current scan results", u"may be lost", u", recover immediately."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<MessageTipsLine> spaced = SpacedTipLines(lines, c.separate);
    ASSERT_EQ(spaced.size(), c.texts.size());
    for (size_t i = 0; i < spaced.size(); ++i) {
      EXPECT_EQ(spaced[i].first, c.texts[i]);
      EXPECT_EQ(spaced[i].second, lines[i].second) << "colours stay";
    }
  }
}

TEST_F(MessageTipsTest, AMinimisedOwnerIsRestoredFirst) {
  show_window(owner_, SW_MINIMIZE);
  session_.desktop().pump_until_idle();
  int result = 0;
  bool owner_iconic_while_open = true;
  BoxAnswerer boxes(session_.desktop());
  const uint64_t hook = add_idle_hook([&] {
    if (TopMessageBox())
      owner_iconic_while_open = is_iconic(owner_);
    return false;
  });
  result = ShowMessageTips(owner_, MessageTipsParam(u"", u"OK", u"Text"));
  remove_idle_hook(hook);
  EXPECT_EQ(result, kTipsResultClose);
  EXPECT_FALSE(owner_iconic_while_open);
}

// A quit posted while the box is open ends its loop (the box answers 2),
// the owner is enabled again and the quit still reaches the loop below.
TEST_F(MessageTipsTest, AQuitEndsTheBoxAndReachesTheMainLoop) {
  bool quit_posted = false;
  const uint64_t hook = add_idle_hook([&] {
    if (TopMessageBox() && !quit_posted) {
      EXPECT_FALSE(is_window_enabled(owner_)) << "the owner waits while the box is open";
      post_quit_message(9);
      quit_posted = true;
    }
    return false;
  });
  const int result = ShowMessageTips(owner_, MessageTipsParam(u"", u"OK", u"Text"));
  remove_idle_hook(hook);
  EXPECT_TRUE(quit_posted);
  EXPECT_EQ(result, kTipsResultClose);
  EXPECT_TRUE(is_window_enabled(owner_));
  EXPECT_FALSE(TopMessageBox());
  EXPECT_EQ(session_.desktop().pump_until_idle(), 9);
}

// Queue 0 keeps draining while a box is open (views fill meanwhile), and
// the task that opened the box is not run a second time by that drain.
TEST_F(MessageTipsTest, QueueZeroDrainsUnderABoxAndItsTaskRunsOnce) {
  ThreadPool::StartAllHandPumpedForTesting();
  const uint64_t idle = add_idle_hook([] { return VaultiqMainApp::GetInstance().Idle().OnIdle(); });
  BoxAnswerer boxes(session_.desktop());
  int opener_runs = 0;
  bool later_ran_under_box = false;
  ThreadPool::PostTask(ThreadSlot::UI, [&] {
    ++opener_runs;
    ShowMessageTips(owner_, MessageTipsParam(u"", u"OK", u"Text"));
  });
  ThreadPool::PostTask(ThreadSlot::UI, [&] { later_ran_under_box = static_cast<bool>(TopMessageBox()); });
  post_message(owner_, WM_USER, 0, 0);  // the loop goes idle after a message
  session_.desktop().pump_until_idle();
  remove_idle_hook(idle);
  ThreadPool::StopAll();
  EXPECT_EQ(opener_runs, 1);
  EXPECT_TRUE(later_ran_under_box);
  EXPECT_EQ(boxes.seen().size(), 1u);
}

TEST_F(MessageTipsTest, AToastShowsItsKindOverTheAnchorAndGoesAfterThreeSeconds) {
  struct Case {
    int kind;
    const char* icon;
  };
  const Case cases[] = {{kNotifyFailed, "toast_failed.svg"},
                        {kNotifySuccess, "toast_success.svg"},
                        {kNotifyWarning, "toast_warning.svg"},
                        {7, "toast_success.svg"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_TRUE(ShowNotifyTips(owner_, c.kind, u"TRIM disabled"));
    session_.desktop().pump_until_idle();
    const Hwnd toast = find_window(kNotifyTipsWindowClass, nullptr);
    ASSERT_TRUE(toast);
    auto* label = dynamic_cast<zuruva::ILabel*>(vq::testing::FindWindowControl(toast, u"notify_tips_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(std::u16string(label->GetText()), u"TRIM disabled");
    zuruva::IControl* icon = vq::testing::FindWindowControl(toast, u"notify_tips_icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_NE(std::u16string(icon->GetBkImage()).find(vq::text::from_utf8(c.icon)), std::u16string::npos);
    Rect anchor;
    Rect place;
    get_window_rect(owner_, &anchor);
    get_window_rect(toast, &place);
    EXPECT_NEAR(place.left + place.width() / 2, anchor.left + anchor.width() / 2, 1);
    EXPECT_EQ(place.top, anchor.top + place.height() / 2);
    session_.RunFor(2999);
    EXPECT_TRUE(is_window(toast));
    session_.RunFor(2);
    EXPECT_FALSE(is_window(toast));
  }
}

TEST_F(MessageTipsTest, AToastGoesAsSoonAsItLosesTheFocus) {
  ASSERT_TRUE(ShowNotifyTips(owner_, kNotifySuccess, u"Language changed. Restart to apply."));
  session_.desktop().pump_until_idle();
  const Hwnd toast = find_window(kNotifyTipsWindowClass, nullptr);
  ASSERT_TRUE(toast);
  ASSERT_EQ(get_active_window(), toast);
  set_active_window(owner_);
  session_.desktop().pump_until_idle();
  EXPECT_FALSE(is_window(toast));
}

}  // namespace
