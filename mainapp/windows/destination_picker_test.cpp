// The destination picker: which folders it refuses or warns about, and the
// window as a user drives it (chooser, layout menu, OK, Cancel).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/windows/recovery_layout.h"
#include "mainapp/windows/recv_destination.h"
#include "mainapp/windows/select_recv_folder_wnd.h"
#include "mainapp/windows/window_test_support.h"
#include "platform/folders/file_system_facts.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "zuruva/controls/menu.h"

namespace {

constexpr uint64_t kMiB = 1 << 20;

// Disk 0 (number 0) holds C and D, disk 1 (number 3) holds E.
vq::disks::Machine TestMachine() {
  vq::disks::Machine machine;
  machine.disks.resize(2);
  machine.disks[0].number = 0;
  machine.disks[1].number = 3;
  const auto volume = [](int disk, uint64_t offset, uint64_t length, dev_t device, char letter) {
    vq::disks::Volume v;
    v.disk = disk;
    v.offset = offset;
    v.length = length;
    v.device_number = device;
    v.letter = letter;
    return v;
  };
  machine.volumes = {volume(0, 1 * kMiB, 100 * kMiB, 0x801, 'C'), volume(0, 101 * kMiB, 100 * kMiB, 0x802, 'D'),
                     volume(1, 1 * kMiB, 50 * kMiB, 0x831, 'E')};
  return machine;
}

TEST(DestinationPickerTest, AFolderOnAScannedVolumeOrRegionIsWarnedAbout) {
  const vq::disks::Machine machine = TestMachine();
  struct Case {
    const char* name;
    uint64_t device;
    std::vector<TreeSource> scanned;
    bool warned;
  };
  const Case cases[] = {
      {"the scanned volume itself", 0x801, {TreeSource::Volume(u'C')}, true},
      {"its letter in lower case", 0x801, {TreeSource::Volume(u'c')}, true},
      {"another volume of the same disk", 0x802, {TreeSource::Volume(u'C')}, false},
      {"a partition holding a scanned region of its disk", 0x802, {TreeSource::Disk(0, 150 * kMiB)}, true},
      {"a region of another disk at the same place", 0x831, {TreeSource::Disk(0, 2 * kMiB)}, false},
      {"a region past the partition", 0x801, {TreeSource::Disk(0, 101 * kMiB)}, false},
      {"a folder on no known volume", 0x999, {TreeSource::Volume(u'C'), TreeSource::Disk(0, 0)}, false},
      {"one of several scanned volumes", 0x831, {TreeSource::Volume(u'C'), TreeSource::Volume(u'E')}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DestinationOnScannedMedium(machine, c.device, c.scanned), c.warned);
  }
}

TEST(DestinationPickerTest, FoldersThatCannotTakeTheFilesAreRefused) {
  struct Case {
    const char* name;
    DestinationFacts facts;
    uint64_t required;
    DestinationProblem problem;
  };
  const Case cases[] = {
      {"no folder", {}, 1, DestinationProblem::not_folder},
      {"not writable", {true, false, true, 1000, 1}, 1, DestinationProblem::not_writable},
      {"too little room", {true, true, true, 1000, 1}, 1001, DestinationProblem::no_space},
      {"just enough room", {true, true, true, 1000, 1}, 1000, DestinationProblem::none},
      {"room unknown", {true, true, false, 0, 1}, 1 << 30, DestinationProblem::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckDestination(c.facts, c.required), c.problem);
  }
  vq::platform::ScopedTempFolder temp;
  const DestinationFacts facts = ReadDestinationFacts(temp.path());
  EXPECT_TRUE(facts.folder && facts.writable && facts.space_known);
  EXPECT_FALSE(ReadDestinationFacts(temp.path() + "/missing").folder);
}

// The window, driven from its own modal loop as a user would.
class DestinationPickerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetRecvFolderChooserForTesting([this] {
      return vq::platform::FolderPickResult{vq::platform::FolderPickStatus::chosen, folder_};
    });
    GlobalStateManager::GetInstance().SetRecvPathType(kRecvKeepStructure);
  }
  void TearDown() override {
    SetRecvFolderChooserForTesting(nullptr);
    SetRecvFolderMachineForTesting(nullptr);
    GlobalStateManager::GetInstance().SetRecvPathType(kRecvKeepStructure);
  }
  // Each step runs once the loop is idle with the picker open; true moves
  // on to the next. Returns the picker's answer.
  std::u16string Drive(std::vector<std::function<bool(vq::win::Hwnd)>> steps, uint64_t required = 1) {
    size_t next = 0;
    const uint64_t hook = vq::win::add_idle_hook([&] {
      const vq::win::Hwnd picker = vq::win::find_window(kSelectRecoveryFolderWindowClass, nullptr);
      if (!picker || next >= steps.size() || vq::testing::TopMessageBox() || !zuruva::MenuWnd::OpenMenus().empty())
        return false;
      if (steps[next](picker))
        ++next;
      vq::win::post_message(picker, vq::win::WM_NULL, 0, 0);
      return false;
    });
    RecvFolderRequest request;
    request.scanned = {TreeSource::Volume(u'C')};
    request.letters = {u'C'};
    request.file_count = 3;
    request.required = required;
    const std::u16string result = ShowSelectRecvFolder(vq::win::Hwnd{}, request);
    vq::win::remove_idle_hook(hook);
    EXPECT_EQ(next, steps.size()) << "steps left";
    return result;
  }
  static std::function<bool(vq::win::Hwnd)> Press(const char16_t* name) {
    return [name](vq::win::Hwnd picker) {
      zuruva::IControl* button = vq::testing::FindWindowControl(picker, name);
      if (button == nullptr || !button->IsEnabled())
        return false;
      button->SendNotify(zuruva::EVENT_CLICK, 0, 0);
      return true;
    };
  }
  std::u16string Text(vq::win::Hwnd picker, const char16_t* name) {
    auto* label = dynamic_cast<zuruva::ILabel*>(vq::testing::FindWindowControl(picker, name));
    return label != nullptr ? std::u16string(label->GetText()) : std::u16string();
  }
  // The temporary folder's device is volume C of the machine.
  void PutFolderOnScannedVolume() {
    auto machine = std::make_shared<vq::disks::Machine>(TestMachine());
    machine->volumes[0].device_number = static_cast<dev_t>(vq::platform::file_system_facts(folder_)->device);
    SetRecvFolderMachineForTesting(machine);
  }

  vq::testing::ProductSkinSession skin_{0};
  vq::platform::ScopedTempFolder temp_;
  std::string folder_ = temp_.path();
};

TEST_F(DestinationPickerWindowTest, OkIsOffUntilAFolderIsChosenAndGivesItWithItsSeparator) {
  bool ok_off_at_first = false;
  const std::u16string result = Drive({[&](vq::win::Hwnd picker) {
                                         ok_off_at_first =
                                             !vq::testing::FindWindowControl(picker, u"btn_ok")->IsEnabled();
                                         return true;
                                       },
                                       Press(u"btn_browse"), Press(u"btn_ok")});
  EXPECT_TRUE(ok_off_at_first);
  EXPECT_EQ(result, vq::text::from_utf8(folder_ + "/"));
}

TEST_F(DestinationPickerWindowTest, TheScannedVolumeAsksAndChangePathKeepsThePicker) {
  PutFolderOnScannedVolume();
  vq::testing::BoxAnswerer boxes(skin_.desktop());
  boxes.Queue(u"ok");      // Change Path
  boxes.Queue(u"cancel");  // Continue
  const std::u16string result = Drive({Press(u"btn_browse"), Press(u"btn_ok"), Press(u"btn_ok")});
  ASSERT_EQ(boxes.seen().size(), 2u);
  EXPECT_EQ(boxes.seen()[0].text.rfind(u"We recommend saving files to another partition.", 0), 0u);
  EXPECT_EQ(boxes.seen()[0].buttons, (std::vector<std::u16string>{u"close", u"Continue", u"Change Path"}));
  EXPECT_EQ(result, vq::text::from_utf8(folder_ + "/"));
}

TEST_F(DestinationPickerWindowTest, AnotherDeviceClosesAtOnce) {
  SetRecvFolderMachineForTesting(std::make_shared<vq::disks::Machine>(TestMachine()));
  vq::testing::BoxAnswerer boxes(skin_.desktop());
  EXPECT_EQ(Drive({Press(u"btn_browse"), Press(u"btn_ok")}), vq::text::from_utf8(folder_ + "/"));
  EXPECT_TRUE(boxes.seen().empty());
}

TEST_F(DestinationPickerWindowTest, AFolderWithoutRoomSaysSoAndKeepsOkOff) {
  std::u16string info;
  bool ok_on = true;
  const std::u16string result = Drive({Press(u"btn_browse"),
                                       [&](vq::win::Hwnd picker) {
                                         info = Text(picker, u"lb_dest_info");
                                         ok_on = vq::testing::FindWindowControl(picker, u"btn_ok")->IsEnabled();
                                         return true;
                                       },
                                       Press(u"btn_cancel")},
                                      uint64_t{1} << 62);
  EXPECT_EQ(info.rfind(u"Not enough free space in this folder", 0), 0u) << vq::text::to_utf8(info);
  EXPECT_FALSE(ok_on);
  EXPECT_TRUE(result.empty());
}

TEST_F(DestinationPickerWindowTest, ANewerRecoveryStartClosesAnOpenPicker) {
  const std::u16string result = Drive({Press(u"btn_browse"), [](vq::win::Hwnd picker) {
                                         vq::win::post_message(picker, WM_CANCEL_RECV_FOLDER, 0, 0);
                                         return true;
                                       }});
  EXPECT_TRUE(result.empty());
}

}  // namespace
