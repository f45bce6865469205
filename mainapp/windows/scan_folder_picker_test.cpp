// The scan-folder picker on the headless desktop, in a temporary home: its
// four roots, what may be chosen, folders read as they are opened, locked
// volumes left out, the volume-change notice, and use by keyboard alone.
#include "mainapp/windows/scan_folder_picker.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/app_paths.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/scancore/merrow_manager.h"
#include "mainapp/windows/folder_tree.h"
#include "mainapp/windows/folder_tree_nodes.h"
#include "mainapp/windows/window_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"
#include "platform/window/message_ids.h"
#include "platform/window/message_queue.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"

namespace {

using namespace vq::win;
namespace fs = std::filesystem;

// Every test runs in one temporary home: the desktop folder is read once
// per process.
class TempHome : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("HOME", home_.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_.path() + "/.config").c_str(), 1);
    for (const char* folder : {"Desktop/a/b", "Desktop/.hidden", "Desktop/dots/.x"})
      fs::create_directories(home_.path() + "/" + folder);
  }
  vq::platform::ScopedTempFolder home_;
};
const ::testing::Environment* const kHome = ::testing::AddGlobalTestEnvironment(new TempHome);

// C and D on disk 0, E (locked) on disk 1.
std::string DiskDocument() {
  const auto volume = [](const char* id, const char* letter) {
    return std::string(R"({"id":")") + id + R"(","guid":"\\\\?\\Volume)" + id + R"(\\","fsVolumeId":")" + id +
           R"(","fsLabel":"Data )" + letter + R"(","driveLetter":")" + letter +
           R"(","flags":0,"size":1073741824,"fsAvailableAllocationUnits":1000,"fsAllocationUnitSize":4096})";
  };
  const auto disk = [](const char* id, int number, std::vector<const char*> volumes) {
    std::string text = std::string(R"({"id":")") + id +
                       R"(","busType":11,"deviceType":7,"name":"\\\\.\\PhysicalDrive)" + std::to_string(number) +
                       R"(","extents":[)";
    uint64_t offset = 1 << 20;
    for (size_t i = 0; i < volumes.size(); ++i) {
      text += (i ? "," : "") + std::string(R"({"type":2,"offset":)") + std::to_string(offset) +
              R"(,"size":1073741824,"volumeId":")" + volumes[i] + R"("})";
      offset += 1073741824;
    }
    return text + "]}";
  };
  return R"({"disks":[)" +
         disk("{D0}", 0, {"{00000000-0000-0000-0000-000000000001}", "{00000000-0000-0000-0000-000000000002}"}) + "," +
         disk("{D1}", 1, {"{00000000-0000-0000-0000-000000000003}"}) + R"(],"volumes":[)" +
         volume("{00000000-0000-0000-0000-000000000001}", "C") + "," +
         volume("{00000000-0000-0000-0000-000000000002}", "D") + "," +
         volume("{00000000-0000-0000-0000-000000000003}", "E") + "]}";
}

class ScanFolderPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two image files stand for the physical drives.
    const std::string zero = temp_.path() + "/disk0.img", one = temp_.path() + "/disk1.img";
    std::ofstream(zero) << "0";
    std::ofstream(one) << "1";
    setenv("VQ_DEVICE_MAP", ("PhysicalDrive0=" + zero + ";PhysicalDrive1=" + one).c_str(), 1);
    MerrowManager::GetInstance().SetLockCheckForTesting([](const std::u16string& path) {
      return path.find(u"{00000000-0000-0000-0000-000000000003}") != std::u16string::npos;
    });
    LoadDisks();
  }
  void TearDown() override {
    MerrowManager::GetInstance().ResetForTesting();
    unsetenv("VQ_DEVICE_MAP");
  }
  void LoadDisks() {
    const std::string document = DiskDocument();
    ASSERT_TRUE(MerrowManager::GetInstance().GetDisksInfo(document.c_str(), document.size()));
  }
  // Each step runs once the picker's loop is idle with no box above it;
  // true moves on. Returns the picker's answer.
  std::u16string Drive(std::vector<std::function<bool(Hwnd)>> steps) {
    std::u16string result;
    vq::testing::DriveModalWindow(kSelectScanFolderWindowClass, std::move(steps),
                                  [&result] { result = ShowSelectScanFolder(Hwnd{}); });
    return result;
  }
  static zuruva::IListBox* Tree(Hwnd picker) {
    return dynamic_cast<zuruva::IListBox*>(vq::testing::FindWindowControl(picker, u"folder_tree"));
  }
  // The node whose name is `name`, listed or not.
  static zuruva::IBox* Node(Hwnd picker, std::u16string_view name) {
    zuruva::IListBox* tree = Tree(picker);
    for (int i = 0; tree != nullptr && i < tree->GetCount(); ++i) {
      auto* node = dynamic_cast<zuruva::IBox*>(tree->GetItemAt(i));
      auto* label = node != nullptr ? node->FindLabel(u"folder_name") : nullptr;
      if (label != nullptr && name == label->GetText())
        return node;
    }
    return nullptr;
  }
  static std::function<bool(Hwnd)> Select(std::u16string name) {
    return [name](Hwnd picker) {
      zuruva::IListBox* tree = Tree(picker);
      zuruva::IBox* node = Node(picker, name);
      return node != nullptr && tree->SelectItem(tree->GetItemIndex(node), false, true, true);
    };
  }
  static std::function<bool(Hwnd)> Press(const char16_t* name) { return vq::testing::ModalSteps::Press(name); }
  std::function<bool(Hwnd)> Key(uint32_t vk) { return vq::testing::ModalSteps::Key(session_.desktop(), vk); }
  static bool OkEnabled(Hwnd picker) { return vq::testing::FindWindowControl(picker, u"btn_ok")->IsEnabled(); }
  static std::vector<std::u16string> ChildNames(zuruva::IBox* node) {
    std::vector<std::u16string> names;
    for (zuruva::IBox* child : ChildFolderNodes(node))
      names.emplace_back(child->FindLabel(u"folder_name")->GetText());
    return names;
  }

  vq::platform::ScopedTempFolder temp_;
  vq::testing::ProductSkinSession session_{0};
  std::string desktop_ = vq::text::to_utf8(GetDesktopFolder());
};

TEST_F(ScanFolderPickerTest, FourRootsAndOnlyAPlaceCanBeChosen) {
  std::vector<std::u16string> roots, volumes;
  bool ok_at_first = true, ok_on_pc = true, ok_on_bin = false;
  const std::u16string result = Drive({[&](Hwnd picker) {
                                         ok_at_first = OkEnabled(picker);
                                         for (zuruva::IBox* node = Node(picker, u"Desktop"); node != nullptr;) {
                                           roots.emplace_back(node->FindLabel(u"folder_name")->GetText());
                                           const int next = Tree(picker)->GetItemIndex(node) + 1;
                                           node = nullptr;
                                           for (int i = next; i < Tree(picker)->GetCount(); ++i) {
                                             auto* item = dynamic_cast<zuruva::IBox*>(Tree(picker)->GetItemAt(i));
                                             if (ParentFolderNode(item) == nullptr) {
                                               node = item;
                                               break;
                                             }
                                           }
                                         }
                                         volumes = ChildNames(Node(picker, u"This PC"));
                                         return true;
                                       },
                                       Select(u"This PC"),
                                       [&](Hwnd picker) {
                                         ok_on_pc = OkEnabled(picker);
                                         return true;
                                       },
                                       Select(u"Recycle Bin"),
                                       [&](Hwnd picker) {
                                         ok_on_bin = OkEnabled(picker);
                                         return true;
                                       },
                                       Press(u"btn_ok")});
  EXPECT_EQ(roots, (std::vector<std::u16string>{u"Desktop", u"My Documents", u"Recycle Bin", u"This PC"}));
  EXPECT_EQ(volumes, (std::vector<std::u16string>{u"C:Data C", u"D:Data D"})) << "the locked E is left out";
  EXPECT_FALSE(ok_at_first);
  EXPECT_FALSE(ok_on_pc);
  EXPECT_TRUE(ok_on_bin);
  EXPECT_EQ(result, u"Recycle Bin/");
  EXPECT_TRUE(IsRecycleBinChoice(result));
}

TEST_F(ScanFolderPickerTest, FoldersAreReadAsTheyAreOpenedAndDotFoldersGiveNoArrow) {
  struct Seen {
    std::vector<std::u16string> desktop;
    FolderExpander a, dots, hidden;
    std::vector<std::u16string> dots_opened;
    std::u16string unmounted_volume;
  } seen;
  const std::u16string result =
      Drive({[&](Hwnd picker) {
               seen.desktop = ChildNames(Node(picker, u"Desktop"));
               seen.a = GetFolderExpander(Node(picker, u"a"));
               seen.dots = GetFolderExpander(Node(picker, u"dots"));
               seen.hidden = GetFolderExpander(Node(picker, u".hidden"));
               seen.unmounted_volume = Node(picker, u"C:Data C")->GetDataId();
               return true;
             },
             [&](Hwnd picker) {
               zuruva::IBox* dots = Node(picker, u"dots");
               dynamic_cast<zuruva::IControl*>(dots)->SendNotify(zuruva::EVENT_DOUBLECLICK, 0, 0);
               seen.dots_opened = ChildNames(dots);
               return true;
             },
             [](Hwnd picker) {
               Node(picker, u"Desktop")->FindControl(u"btn_folder_status")->SendNotify(zuruva::EVENT_CLICK, 0, 0);
               Node(picker, u"a")->FindControl(u"btn_folder_status")->SendNotify(zuruva::EVENT_CLICK, 0, 0);
               return Node(picker, u"b") != nullptr;
             },
             Select(u"b"), Press(u"btn_ok")});
  EXPECT_EQ(seen.desktop, (std::vector<std::u16string>{u".hidden", u"a", u"dots"}));
  EXPECT_EQ(seen.a, FolderExpander::collapsed);
  EXPECT_EQ(seen.dots, FolderExpander::none) << "a dot-folder is no subfolder";
  EXPECT_EQ(seen.hidden, FolderExpander::none);
  EXPECT_EQ(seen.dots_opened, std::vector<std::u16string>{u".x"}) << "yet it is listed when opened";
  EXPECT_EQ(seen.unmounted_volume, u"C:\\") << "an unmounted volume stands for its lettered root";
  EXPECT_EQ(result, vq::text::from_utf8(desktop_ + "/a/b/"));
}

TEST_F(ScanFolderPickerTest, CancelTheCloseButtonAndEscapeChooseNothing) {
  for (const auto& last : {Press(u"btn_cancel"), Press(u"__close"), Key(VK_ESCAPE)}) {
    EXPECT_EQ(Drive({Select(u"Recycle Bin"), last}), u"");
  }
}

TEST_F(ScanFolderPickerTest, TheKeyboardAloneOpensAFolderAndChoosesIt) {
  // Down selects Desktop; Right opens it; Down twice reaches "a"; Right
  // opens it; Down reaches "b"; Return chooses it.
  const std::u16string result =
      Drive({Key(VK_DOWN), Key(VK_RIGHT), Key(VK_DOWN), Key(VK_DOWN), Key(VK_RIGHT), Key(VK_DOWN), Key(VK_RETURN)});
  EXPECT_EQ(result, vq::text::from_utf8(desktop_ + "/a/b/"));
  // Tab leaves the tree for Cancel; Return there cancels.
  EXPECT_EQ(Drive({Key(VK_DOWN), Key(VK_TAB), Key(VK_RETURN)}), u"");
  // Tab stops on the tree, Cancel and OK only, never on a text: twice from
  // the tree reaches OK, and Shift+Tab from the tree wraps round to it.
  const std::function<bool(Hwnd)> shift_tab = [this](Hwnd) {
    session_.desktop().key_down(VK_SHIFT);
    session_.desktop().key_down(VK_TAB);
    session_.desktop().key_up(VK_TAB);
    session_.desktop().key_up(VK_SHIFT);
    return true;
  };
  const std::u16string desktop = vq::text::from_utf8(desktop_ + "/");
  EXPECT_EQ(Drive({Key(VK_DOWN), Key(VK_TAB), Key(VK_TAB), Key(VK_RETURN)}), desktop);
  EXPECT_EQ(Drive({Key(VK_DOWN), shift_tab, Key(VK_RETURN)}), desktop);
}

TEST_F(ScanFolderPickerTest, AVolumeChangeShowsTheNoticeThenTheOverlayThenANewTree) {
  vq::testing::BoxAnswerer boxes(session_.desktop());
  boxes.Queue(u"ok");
  bool overlay = false, ok = true;
  std::u16string input = u"unset";
  bool rebuilt = false;
  const std::u16string result = Drive(
      {Select(u"Recycle Bin"),
       [](Hwnd picker) {
         post_message(picker, WM_REFRESH_DISK_INFO, 0, 0);
         return true;
       },
       [&](Hwnd picker) {
         if (boxes.seen().empty())
           return false;
         overlay = vq::testing::FindWindowControl(picker, u"scan_loading_box")->IsVisible();
         ok = OkEnabled(picker);
         input =
             dynamic_cast<zuruva::IRichEdit*>(vq::testing::FindWindowControl(picker, u"lb_select_input"))->GetText();
         LoadDisks();
         return true;
       },
       [&](Hwnd picker) {
         rebuilt = !vq::testing::FindWindowControl(picker, u"scan_loading_box")->IsVisible() &&
                   Tree(picker)->GetCurSel() < 0 && Node(picker, u"D:Data D");
         return rebuilt;
       },
       Press(u"btn_cancel")});
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].text, u"Partition info changed. Refresh before scanning.");
  EXPECT_TRUE(overlay);
  EXPECT_FALSE(ok);
  EXPECT_EQ(input, u"");
  EXPECT_TRUE(rebuilt);
  EXPECT_EQ(result, u"");
}

}  // namespace
