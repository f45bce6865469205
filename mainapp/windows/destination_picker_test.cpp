// The destination picker: which folders it refuses or warns about, and the
// window as a user drives it (its tree, new folders, renames, the layout
// menu, volume changes, OK and Cancel, the keys).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>

#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/windows/main_wnd_test_support.h"
#include "mainapp/windows/recovery_layout.h"
#include "mainapp/windows/recv_destination.h"
#include "mainapp/windows/select_recv_folder_wnd.h"
#include "mainapp/windows/window_fit.h"
#include "mainapp/windows/window_test_support.h"
#include "platform/folders/destination_reserve.h"
#include "platform/folders/file_system_facts.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "zuruva/controls/menu.h"
#include "zuruva/core/control_base.h"
#include "zuruva/core/window.h"

namespace {

using vq::win::VK_DOWN;
using vq::win::VK_ESCAPE;
using vq::win::VK_F2;
using vq::win::VK_RETURN;
using vq::win::VK_RIGHT;
using vq::win::VK_TAB;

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
      {"the reserve is no room", {true, true, true, 1000, 1, 100}, 901, DestinationProblem::no_space},
      {"just enough beside the reserve", {true, true, true, 1000, 1, 100}, 900, DestinationProblem::none},
      {"less free than the reserve", {true, true, true, 50, 1, 100}, 1, DestinationProblem::no_space},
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

// The window, driven from its own modal loop as a user would, over a tree
// whose one place is a temporary folder.
class DestinationPickerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetRecvFolderPlacesForTesting([this] { return places_; });
    GlobalStateManager::GetInstance().SetRecvPathType(kRecvKeepStructure);
    std::filesystem::create_directories(folder_ + "/Docs/Old");
    std::filesystem::create_directories(folder_ + "/taken");
  }
  void TearDown() override {
    SetRecvFolderPlacesForTesting(nullptr);
    SetRecvFolderMachineForTesting(nullptr);
    GlobalStateManager::GetInstance().SetRecvPathType(kRecvKeepStructure);
  }
  using Step = std::function<bool(vq::win::Hwnd)>;
  // Each step runs once the loop is idle with the picker open and no box
  // above it; true moves on. A step that never succeeds closes the picker.
  // Returns the picker's answer.
  std::u16string Drive(std::vector<Step> steps, uint64_t required = 1) {
    RecvFolderRequest request;
    request.scanned = {TreeSource::Volume(u'C')};
    request.letters = {u'C'};
    request.file_count = 3;
    request.required = required;
    std::u16string result;
    vq::testing::DriveModalWindow(kSelectRecoveryFolderWindowClass, std::move(steps),
                                  [&] { result = ShowSelectRecvFolder(vq::win::Hwnd{}, request); });
    return result;
  }
  static Step Press(const char16_t* name) {
    return [name](vq::win::Hwnd picker) {
      zuruva::IControl* button = vq::testing::FindWindowControl(picker, name);
      if (button == nullptr || !button->IsEnabled() || !button->IsVisible())
        return false;
      button->SendNotify(zuruva::EVENT_CLICK, 0, 0);
      return true;
    };
  }
  Step Key(uint32_t vk) {
    return [this, vk](vq::win::Hwnd) {
      skin_.desktop().key_down(vk);
      skin_.desktop().key_up(vk);
      return true;
    };
  }
  // Selects the listed node named `name` (the place is "T:Test").
  static Step Select(std::u16string name) {
    return [name](vq::win::Hwnd picker) {
      zuruva::IBox* node = Node(picker, name);
      zuruva::IListBox* tree = Tree(picker);
      return node != nullptr && tree->SelectItem(tree->GetItemIndex(node), false, true, true);
    };
  }
  static Step Open(std::u16string name) {
    return [name](vq::win::Hwnd picker) {
      zuruva::IBox* node = Node(picker, name);
      if (node == nullptr)
        return false;
      node->FindControl(u"btn_folder_status")->SendNotify(zuruva::EVENT_CLICK, 0, 0);
      return true;
    };
  }
  static zuruva::IListBox* Tree(vq::win::Hwnd picker) {
    return dynamic_cast<zuruva::IListBox*>(vq::testing::FindWindowControl(picker, u"folder_tree"));
  }
  static zuruva::IBox* Node(vq::win::Hwnd picker, std::u16string_view name) {
    zuruva::IListBox* tree = Tree(picker);
    for (int i = 0; tree != nullptr && i < tree->GetCount(); ++i) {
      auto* node = dynamic_cast<zuruva::IBox*>(tree->GetItemAt(i));
      zuruva::ILabel* label = node != nullptr ? node->FindLabel(u"folder_name") : nullptr;
      if (label != nullptr && name == label->GetText())
        return node;
    }
    return nullptr;
  }
  static std::u16string Text(vq::win::Hwnd picker, const char16_t* name) {
    auto* label = dynamic_cast<zuruva::ILabel*>(vq::testing::FindWindowControl(picker, name));
    return label != nullptr ? std::u16string(label->GetText()) : std::u16string();
  }
  static bool Enabled(vq::win::Hwnd picker, const char16_t* name) {
    return vq::testing::FindWindowControl(picker, name)->IsEnabled();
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
  std::vector<RecvFolderPlace> places_{{u"T:Test", folder_}};
};

TEST_F(DestinationPickerWindowTest, OkAndNewFolderAreOffUntilAFolderIsSelectedAndThisPcIsNone) {
  struct Seen {
    bool ok = true, new_folder = true;
  } at_first, on_pc, on_place;
  const auto look = [](Seen& seen) {
    return [&seen](vq::win::Hwnd picker) {
      seen = {Enabled(picker, u"btn_ok"), Enabled(picker, u"btn_new")};
      return true;
    };
  };
  const std::u16string result = Drive({look(at_first), Select(u"This PC"), look(on_pc), Open(u"T:Test"), Open(u"Docs"),
                                       Select(u"Old"), look(on_place), Press(u"btn_ok")});
  EXPECT_FALSE(at_first.ok || at_first.new_folder);
  EXPECT_FALSE(on_pc.ok || on_pc.new_folder);
  EXPECT_TRUE(on_place.ok && on_place.new_folder);
  EXPECT_EQ(result, vq::text::from_utf8(folder_ + "/Docs/Old/")) << "opened by its arrow, Docs shows Old";
}

// Closing the box with its X keeps the picker, as "Change Path" does.
TEST_F(DestinationPickerWindowTest, TheScannedVolumeAsksAndChangePathKeepsThePicker) {
  PutFolderOnScannedVolume();
  vq::testing::BoxAnswerer boxes(skin_.desktop());
  boxes.Queue(u"ok");      // Change Path
  boxes.Queue(u"close");   // the X
  boxes.Queue(u"cancel");  // Continue
  const std::u16string result = Drive({Select(u"T:Test"), Press(u"btn_ok"), Press(u"btn_ok"), Press(u"btn_ok")});
  ASSERT_EQ(boxes.seen().size(), 3u);
  EXPECT_EQ(boxes.seen()[0].text.rfind(u"We recommend saving files to another partition.", 0), 0u);
  EXPECT_EQ(boxes.seen()[0].buttons, (std::vector<std::u16string>{u"close", u"Continue", u"Change Path"}));
  EXPECT_EQ(result, vq::text::from_utf8(folder_ + "/"));
}

TEST_F(DestinationPickerWindowTest, AnotherDeviceClosesAtOnce) {
  SetRecvFolderMachineForTesting(std::make_shared<vq::disks::Machine>(TestMachine()));
  vq::testing::BoxAnswerer boxes(skin_.desktop());
  EXPECT_EQ(Drive({Select(u"T:Test"), Press(u"btn_ok")}), vq::text::from_utf8(folder_ + "/"));
  EXPECT_TRUE(boxes.seen().empty());
}

TEST_F(DestinationPickerWindowTest, APlaceWithoutRoomIsDisabledAndSaysWhy) {
  // /proc has no free space at all, like a full disk.
  places_.push_back({u"P:Full", "/proc"});
  struct Case {
    const char16_t* place;
    uint64_t required;
    bool enabled;
  };
  const Case cases[] = {
      {u"T:Test", uint64_t{1} << 62, false},
      {u"P:Full", 1, false},
      {u"T:Test", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vq::text::to_utf8(c.place));
    std::u16string advice;
    bool enabled = !c.enabled, selectable = !c.enabled;
    const std::u16string result =
        Drive({[&](vq::win::Hwnd picker) {
                 zuruva::IBox* place = Node(picker, c.place);
                 advice = place->FindLabel(u"folder_advice")->GetText();
                 enabled = place->IsEnabled();
                 selectable = Tree(picker)->SelectItem(Tree(picker)->GetItemIndex(place), false, true, true);
                 return true;
               },
               Press(u"btn_cancel")},
              c.required);
    EXPECT_EQ(advice, c.enabled ? u"" : u"(Insufficient disk space)");
    EXPECT_EQ(enabled, c.enabled);
    EXPECT_EQ(selectable, c.enabled);
    EXPECT_TRUE(result.empty());
  }
}

// A 20 MiB file system with 10.25 MiB of files to recover: the engine
// would stop once writing left less than its reserve (256 MiB here) free,
// so the picker offers no room there.
TEST_F(DestinationPickerWindowTest, TheFreeSpaceTheEngineKeepsCountsAgainstTheFiles) {
  const std::string small = folder_;
  SetDestinationFileSystemForTesting([small](const std::string& path) -> std::optional<vq::platform::FileSystemFacts> {
    std::optional<vq::platform::FileSystemFacts> facts = vq::platform::file_system_facts(path);
    if (facts && path.rfind(small, 0) == 0)
      facts->free_bytes = facts->total_bytes = 20 * kMiB;
    return facts;
  });
  vq::platform::honour_reserve_environment_for_testing(false);
  struct Case {
    const char* name;
    uint64_t required;
    bool room;
  };
  const Case cases[] = {{"beside the reserve: no room", 10 * kMiB + kMiB / 4, false}, {"nothing to write", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string advice, info;
    bool place_enabled = false, ok = true;
    Drive({[&](vq::win::Hwnd picker) {
             zuruva::IBox* place = Node(picker, u"T:Test");
             advice = place->FindLabel(u"folder_advice")->GetText();
             place_enabled = place->IsEnabled();
             return true;
           },
           Open(u"T:Test"), Select(u"Docs"),
           [&](vq::win::Hwnd picker) {
             info = Text(picker, u"lb_dest_info");
             ok = Enabled(picker, u"btn_ok");
             return true;
           },
           Press(u"btn_cancel")},
          c.required);
    EXPECT_EQ(place_enabled, c.room);
    EXPECT_EQ(ok, c.room);
    EXPECT_EQ(advice, c.room ? u"" : u"(Insufficient disk space)");
    if (!c.room) {
      EXPECT_EQ(info,
                u"Not enough free space in this folder: 10.25 MB needed, 20.00 MB available, and recovery always "
                u"leaves 256.00 MB free. Choose another folder.");
    }
  }
  vq::platform::honour_reserve_environment_for_testing(true);
  SetDestinationFileSystemForTesting(nullptr);
}

TEST_F(DestinationPickerWindowTest, ANewerRecoveryStartClosesAnOpenPicker) {
  const std::u16string result = Drive({Select(u"T:Test"), [](vq::win::Hwnd picker) {
                                         vq::win::post_message(picker, WM_CANCEL_RECV_FOLDER, 0, 0);
                                         return true;
                                       }});
  EXPECT_TRUE(result.empty());
}

TEST_F(DestinationPickerWindowTest, NewFolderMakesOneFolderASecondAndTakesTheNextFreeName) {
  bool renaming = false;
  const std::u16string result = Drive({Select(u"T:Test"), Press(u"btn_new"), Select(u"T:Test"), Press(u"btn_new"),
                                       [&](vq::win::Hwnd picker) {
                                         zuruva::IBox* made = Node(picker, u"New Folder");
                                         renaming = made != nullptr && made->FindControl(u"rename")->IsVisible();
                                         return true;
                                       },
                                       Key(VK_RETURN), Select(u"T:Test"),
                                       [this](vq::win::Hwnd) {
                                         skin_.desktop().advance(std::chrono::milliseconds(1001));
                                         return true;
                                       },
                                       Press(u"btn_new"), Key(VK_RETURN), Press(u"btn_ok")});
  EXPECT_TRUE(renaming) << "a new folder starts with its name in the edit";
  EXPECT_TRUE(std::filesystem::is_directory(folder_ + "/New Folder"));
  EXPECT_TRUE(std::filesystem::is_directory(folder_ + "/New Folder (2)"));
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/New Folder (3)")) << "two clicks within a second made one";
  EXPECT_EQ(result, vq::text::from_utf8(folder_ + "/New Folder (2)/"));
}

// New Folder where no folder can be made says why instead of doing
// nothing: /sys takes no new entries (read-only for anyone), a file takes
// no entries at all.
TEST_F(DestinationPickerWindowTest, NewFolderWhereNoneCanBeMadeSaysWhy) {
  std::ofstream(folder_ + "/plain.txt") << "x";
  places_.push_back({u"R:System", "/sys"});
  places_.push_back({u"F:File", folder_ + "/plain.txt"});
  const struct {
    const char16_t* place;
    const char16_t* text_id;
  } cases[] = {{u"R:System", u"STRID_NEW_FOLDER_READ_ONLY"}, {u"F:File", u"STRID_NEW_FOLDER_FAILED"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(vq::text::to_utf8(c.place));
    std::u16string shown;
    Drive({Select(c.place), Press(u"btn_new"),
           [&](vq::win::Hwnd picker) {
             if (vq::testing::FindWindowControl(picker, u"box_rename_error")->IsVisible())
               shown =
                   dynamic_cast<zuruva::ILabel*>(vq::testing::FindWindowControl(picker, u"lb_folder_error"))->GetText();
             return true;
           },
           Press(u"btn_cancel")},
          0);
    EXPECT_EQ(shown, zuruva::GetLangText(c.text_id));
    EXPECT_FALSE(shown.empty());
  }
}

TEST_F(DestinationPickerWindowTest, ARenameTheFileSystemOrTheNameRefusesShowsTheBoxAndKeepsTheFolder) {
  struct Case {
    std::u16string name;
    bool refused;
  };
  const Case cases[] = {{u"a/b", true},   {u"..", true},    {u"", true},
                        {u"taken", true}, {u"DOCS", false}, {u"Папка 1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(vq::text::to_utf8(c.name));
    const std::string before = std::filesystem::exists(folder_ + "/Docs") ? "Docs" : "Папка 1";
    bool box_shown = false;
    Drive({Open(u"T:Test"), Select(vq::text::from_utf8(before)), Key(VK_F2),
           [&](vq::win::Hwnd picker) {
             // The edit of the node being renamed.
             for (int i = 0; i < Tree(picker)->GetCount(); ++i) {
               auto* node = dynamic_cast<zuruva::IBox*>(Tree(picker)->GetItemAt(i));
               if (node->FindControl(u"rename")->IsVisible()) {
                 dynamic_cast<zuruva::IRichEdit*>(node->FindControl(u"rd_rename"))->SetText(c.name.c_str());
                 return true;
               }
             }
             return false;
           },
           Key(VK_RETURN),
           [&](vq::win::Hwnd picker) {
             box_shown = vq::testing::FindWindowControl(picker, u"box_rename_error")->IsVisible();
             return true;
           },
           Press(u"btn_cancel")});
    EXPECT_EQ(box_shown, c.refused);
    const std::string after = c.refused || c.name == u"DOCS" ? before : vq::text::to_utf8(c.name);
    EXPECT_TRUE(std::filesystem::is_directory(folder_ + "/" + after + "/Old")) << "the folder keeps its content";
    EXPECT_TRUE(std::filesystem::is_empty(folder_ + "/taken"));
  }
}

TEST_F(DestinationPickerWindowTest, FlatAllFilesThenCancelLeavesTheLayoutFlat) {
  // The menu runs its own loop, where no idle step runs: a posted key opens
  // it and a posted step chooses in it by the keys.
  vq::testing::LoopSteps in_menu;
  std::u16string button;
  const std::u16string result = Drive({[&](vq::win::Hwnd picker) {
                                         vq::testing::FindWindowControl(picker, u"btn_recv_type")->SetFocus();
                                         vq::win::post_message(picker, vq::win::WM_KEYDOWN, VK_RETURN, 0);
                                         in_menu.Run({[this] {
                                           for (uint32_t vk : {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN})
                                             Key(vk)(vq::win::Hwnd{});
                                         }});
                                         return true;
                                       },
                                       [&](vq::win::Hwnd picker) {
                                         button = Text(picker, u"btn_recv_type");
                                         return zuruva::MenuWnd::OpenMenus().empty();
                                       },
                                       Press(u"btn_cancel")});
  EXPECT_TRUE(in_menu.done());
  EXPECT_TRUE(result.empty());
  EXPECT_EQ(button, u"Flat all files");
  EXPECT_EQ(GlobalStateManager::GetInstance().GetRecvPathType(), kRecvFlat);
}

TEST_F(DestinationPickerWindowTest, AVolumeChangeAsksAndOnlyRefreshRebuildsTheTree) {
  vq::testing::BoxAnswerer boxes(skin_.desktop());
  boxes.Queue(u"cancel");  // Back
  boxes.Queue(u"ok");      // Refresh
  bool kept = false, rebuilt = false;
  const auto change = [this](vq::win::Hwnd picker) {
    places_.push_back({u"U:Stick", folder_ + "/taken"});
    vq::win::post_message(picker, WM_VDS_CHANGED, 0, 0);
    return true;
  };
  const std::u16string result = Drive({change,
                                       [&](vq::win::Hwnd picker) {
                                         kept = boxes.seen().size() == 1 && Node(picker, u"U:Stick") == nullptr;
                                         return boxes.seen().size() == 1;
                                       },
                                       change,
                                       [&](vq::win::Hwnd picker) {
                                         rebuilt = Node(picker, u"U:Stick") != nullptr;
                                         return boxes.seen().size() == 2;
                                       },
                                       Press(u"btn_cancel")});
  ASSERT_EQ(boxes.seen().size(), 2u);
  EXPECT_EQ(boxes.seen()[0].text, u"Partition info changed. Refresh?");
  EXPECT_EQ(boxes.seen()[0].buttons, (std::vector<std::u16string>{u"close", u"Back", u"Refresh"}));
  EXPECT_TRUE(kept);
  EXPECT_TRUE(rebuilt);
  EXPECT_TRUE(result.empty());
}

TEST_F(DestinationPickerWindowTest, TabWalksTheTreeAndTheButtonsBothWays) {
  std::vector<std::u16string> seen;
  const Step note = [&seen](vq::win::Hwnd picker) {
    zuruva::Window* window = FrameworkWindow(picker);
    const zuruva::ControlBase* focus = window != nullptr ? window->GetFocusControl() : nullptr;
    seen.push_back(focus != nullptr && focus->GetName() != nullptr ? focus->GetName() : u"(none)");
    return true;
  };
  const Step shift_tab = [this](vq::win::Hwnd) {
    skin_.desktop().key_down(vq::win::VK_SHIFT);
    skin_.desktop().key_down(VK_TAB);
    skin_.desktop().key_up(VK_TAB);
    skin_.desktop().key_up(vq::win::VK_SHIFT);
    return true;
  };
  // The place is selected, so New Folder and OK take the keyboard too.
  std::vector<Step> steps = {Key(VK_DOWN), Key(VK_DOWN), note};
  for (int i = 0; i < 6; ++i) {
    steps.push_back(Key(VK_TAB));
    steps.push_back(note);
  }
  for (int i = 0; i < 2; ++i) {
    steps.push_back(shift_tab);
    steps.push_back(note);
  }
  steps.push_back(Key(VK_ESCAPE));
  EXPECT_EQ(Drive(steps), u"");
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"folder_tree", u"btn_recv_type", u"btn_new", u"btn_drive_fresh",
                                               u"btn_cancel", u"btn_ok", u"folder_tree", u"btn_ok", u"btn_cancel"}));
}

TEST_F(DestinationPickerWindowTest, TheKeyboardAloneChoosesAFolderAndTabReachesTheButtons) {
  // Down: This PC; Down: the place; Right opens it; Down: Docs; Return.
  EXPECT_EQ(Drive({Key(VK_DOWN), Key(VK_DOWN), Key(VK_RIGHT), Key(VK_DOWN), Key(VK_RETURN)}),
            vq::text::from_utf8(folder_ + "/Docs/"));
  // From the tree, Tab passes the layout button and New Folder to Cancel.
  EXPECT_EQ(Drive({Key(VK_DOWN), Key(VK_DOWN), Key(VK_TAB), Key(VK_TAB), Key(VK_TAB), Key(VK_RETURN)}), u"");
  EXPECT_EQ(Drive({Key(VK_DOWN), Key(VK_DOWN), Key(VK_ESCAPE)}), u"");
}

}  // namespace
