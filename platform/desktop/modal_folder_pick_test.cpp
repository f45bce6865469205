#include "platform/desktop/modal_folder_pick.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "platform/window/headless_desktop.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"

namespace vq::platform {
namespace {

using namespace vq::win;

constexpr uint32_t kProgress = WM_USER + 7;

// Answers once released; says whether its owner was disabled meanwhile.
class GatedPicker final : public FolderPicker {
 public:
  explicit GatedPicker(std::shared_future<void> gate) : gate_(std::move(gate)) {}
  FolderPickResult pick(const FolderPickRequest& request) override {
    seen_title = request.title;
    gate_.wait();
    return {FolderPickStatus::chosen, "/chosen"};
  }
  std::string seen_title;

 private:
  std::shared_future<void> gate_;
};

std::atomic<LParam> g_progress{0};

LResult RecordingProc(Hwnd hwnd, uint32_t message, WParam wparam, LParam lparam) {
  if (message == kProgress)
    g_progress = lparam;
  return def_window_proc(hwnd, message, wparam, lparam);
}

TEST(ModalFolderPickTest, TheOwnerKeepsItsMessagesButTakesNoInputUntilTheAnswer) {
  HeadlessDesktop desktop;
  register_class(WndClass{0, &RecordingProc, Cursor{}, u"VqModalPickOwner"});
  const Hwnd owner =
      create_window_ex(0, u"VqModalPickOwner", u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, {}, 0, nullptr);
  ASSERT_TRUE(owner);
  g_progress = 0;
  std::promise<void> release;
  GatedPicker picker(release.get_future().share());
  // Posted before the pick: dispatched by its loop while the picker waits;
  // the picker is released from inside that loop.
  post_message(owner, kProgress, 0, 42);
  std::atomic<bool> disabled_meanwhile{false};
  post_quit_message(5);
  std::thread releaser([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (g_progress == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    disabled_meanwhile = !is_window_enabled(owner);
    release.set_value();
  });
  const FolderPickResult result = pick_folder_modal(picker, {"Select folder", "", ""}, owner);
  releaser.join();
  EXPECT_EQ(result.status, FolderPickStatus::chosen);
  EXPECT_EQ(result.folder, "/chosen");
  EXPECT_EQ(picker.seen_title, "Select folder");
  EXPECT_EQ(g_progress, 42) << "posted messages are dispatched while the picker is open";
  EXPECT_TRUE(disabled_meanwhile);
  EXPECT_TRUE(is_window_enabled(owner));
  Msg msg;
  EXPECT_EQ(get_message(&msg, Hwnd{}, 0, 0), 0) << "the quit met meanwhile is posted again";
  EXPECT_EQ(msg.wparam, 5u);
  destroy_window(owner);
}

}  // namespace
}  // namespace vq::platform
