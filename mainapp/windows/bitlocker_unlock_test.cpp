// The tile of a BitLocker-locked volume on the main window: its password
// box, a wrong password said in the box, Cancel, and the unlock through a
// stand-in for cryptsetup followed by the scan of the volume; the password
// reaches nothing but the tool's input.
#include "mainapp/windows/bitlocker_unlock_wnd.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <vector>

#include "common/log_capture_test_support.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/scancore/bitlocker_lock.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/windows/function_tab.h"
#include "mainapp/windows/main_wnd_test_support.h"
#include "mainapp/windows/recovery_items.h"
#include "platform/disks/disks_document.h"
#include "platform/disks/volume_images_test_support.h"
#include "platform/disks/volume_table.h"
#include "platform/text/utf.h"
#include "platform/window/virtual_keys.h"

namespace {

using namespace vq::win;
using vq::testing::LogCapture;
namespace images = vq::disks::testing;

constexpr char16_t kPassword[] = u"correct horse battery staple";

// Volume Q is a locked BitLocker volume; the stand-in for cryptsetup
// "unlocks" it (its mapping appears) for the right password only. The
// queues are pumped by hand.
class BitLockerTile : public vq::testing::MainWndFixture {
 protected:
  void SetUp() override {
    MainWndFixture::SetUp();
    image_ = temp_ / "bitlocker.img";
    ASSERT_TRUE(images::write_bitlocker_volume(image_, 0));
    ASSERT_EQ(::truncate(image_.c_str(), 8 * images::kMiB), 0);
    const std::string tool = temp_ / "cryptsetup";
    std::ofstream(tool) << "#!/bin/sh\n[ \"$(cat)\" = '" << vq::text::to_utf8(kPassword) << "' ] || exit 2\n: > '"
                        << temp_ / "mapping"
                        << "'\n";
    ASSERT_EQ(::chmod(tool.c_str(), 0700), 0);
    SetBitLockerSystemForTesting(tool, [this](const std::string& device) {
      return device == image_ && ::access((temp_ / "mapping").c_str(), F_OK) == 0;
    });
    vq::disks::EnumerationOptions options;
    options.system_disks = false;
    options.device_map = vq::device::parse_device_map("Q=" + image_);
    machine_ = vq::disks::VolumeTable::instance().refresh(options);
    ThreadPool::StartAllHandPumpedForTesting();
    Start();
    std::string document = vq::disks::disks_document_text(*machine_);
    document.push_back('\0');
    CopyDataStruct cds{COPYDATA_DISK_INFO, static_cast<uint32_t>(document.size()), document.data()};
    send_message(main_, WM_COPYDATA, 0, reinterpret_cast<LParam>(&cds));
    session_.desktop().pump_until_idle();
    ThreadPool::RunPendingTasksForTesting(ThreadSlot::Disk);  // the start's own reload of the list
  }
  void TearDown() override {
    ThreadPool::StopAll();
    SetBitLockerSystemForTesting({}, {});
    MainWndFixture::TearDown();
  }
  zuruva::IControl* LockedTile() {
    MainWndLocalRecovery* page = Window()->FunctionTab()->LocalPage(u"delete_recovery_item");
    if (page == nullptr)
      return nullptr;
    for (const auto& item : page->Items()) {
      if (item->Info().GetDriveLetter() == u"Q" && item->Info().GetKind() == kRecoveryItemBitLockerLocked)
        return item->GetRoot()->FindControl(u"recovery_item");
    }
    return nullptr;
  }
  // Clicks the tile, then plays `steps` inside the password box's loop.
  void ClickTileAndPlay(std::vector<vq::testing::ModalSteps::Step> steps) {
    zuruva::IControl* tile = LockedTile();
    ASSERT_NE(tile, nullptr);
    const vq::testing::ModalSteps player(kBitLockerUnlockWindowClass, std::move(steps));
    ClickControl(tile);
    EXPECT_TRUE(player.finished()) << "a step never succeeded";
  }
  vq::testing::ModalSteps::Step Type(std::u16string text) {
    return vq::testing::ModalSteps::Type(session_.desktop(), std::move(text));
  }
  vq::testing::ModalSteps::Step Key(uint32_t vk) { return vq::testing::ModalSteps::Key(session_.desktop(), vk); }
  static vq::testing::ModalSteps::Step Press(const char16_t* name) { return vq::testing::ModalSteps::Press(name); }
  // The unlock runs on DISK; its answer comes back on the UI queue.
  static std::function<bool(Hwnd)> RunUnlock() {
    return [](Hwnd) {
      if (ThreadPool::RunPendingTasksForTesting(ThreadSlot::Disk) == 0)
        return false;
      ThreadPool::RunPendingTasksForTesting(ThreadSlot::UI);
      return true;
    };
  }
  static std::u16string Text(Hwnd box, const char16_t* name) {
    auto* label = dynamic_cast<zuruva::ILabel*>(vq::testing::FindWindowControl(box, name));
    return label != nullptr && label->IsVisible() ? std::u16string(label->GetText()) : std::u16string();
  }

  std::string image_;
  std::shared_ptr<const vq::disks::Machine> machine_;
};

TEST_F(BitLockerTile, AWrongPasswordIsSaidAndTheRightOneUnlocksAndScans) {
  const size_t mark = LogCapture::Mark();
  std::u16string prompt, after_wrong, edit_after_wrong = u"<none>";
  bool typed_enabled = false;
  ClickTileAndPlay({[&](Hwnd box) {
                      prompt = Text(box, u"lb_unlock_prompt");
                      return true;
                    },
                    Type(u"wrong"), Key(VK_RETURN), RunUnlock(),
                    [&](Hwnd box) {
                      after_wrong = Text(box, u"lb_unlock_info");
                      auto* edit =
                          dynamic_cast<zuruva::IRichEdit*>(vq::testing::FindWindowControl(box, u"edit_password"));
                      edit_after_wrong = edit->GetText();
                      typed_enabled = edit->IsEnabled();
                      return true;
                    },
                    Type(kPassword), Press(u"btn_ok"), RunUnlock()});
  EXPECT_NE(prompt.find(u"is encrypted with BitLocker. Enter its password to unlock it and scan it."),
            std::u16string::npos)
      << vq::text::to_utf8(prompt);
  EXPECT_EQ(after_wrong, u"Wrong password: the partition is still locked.");
  EXPECT_EQ(edit_after_wrong, u"") << "the password typed is wiped from the edit";
  EXPECT_TRUE(typed_enabled);
  EXPECT_FALSE(find_window(kBitLockerUnlockWindowClass, nullptr));
  EXPECT_FALSE(Window()->AcceptsScanStart()) << "the scan waits for the list to be read again";

  // The list is read again on DISK, then the volume scan starts.
  EXPECT_EQ(ThreadPool::RunPendingTasksForTesting(ThreadSlot::Disk), 2);
  ThreadPool::RunPendingTasksForTesting(ThreadSlot::UI);
  session_.desktop().pump_until_idle();
  EXPECT_EQ(GlobalStateManager::GetInstance().GetScanKind(), 1);
  // The volume's driver waits on SCAN (dropped unrun: no engine here).
  EXPECT_FALSE(Window()->AcceptsScanStart());
  for (const vq::testing::LogLine& line : LogCapture::LinesSince(mark)) {
    EXPECT_EQ(line.message.find(kPassword), std::u16string::npos);
    EXPECT_EQ(line.message.find(u"wrong"), std::u16string::npos);
  }
}

TEST_F(BitLockerTile, CancelStartsNothing) {
  ClickTileAndPlay({Type(u"half typed"), Press(u"btn_cancel")});
  EXPECT_FALSE(find_window(kBitLockerUnlockWindowClass, nullptr));
  EXPECT_EQ(ThreadPool::RunPendingTasksForTesting(ThreadSlot::Disk), 0) << "no unlock ran";
  EXPECT_TRUE(Window()->AcceptsScanStart());
  EXPECT_NE(LockedTile(), nullptr) << "still locked";
}

}  // namespace
