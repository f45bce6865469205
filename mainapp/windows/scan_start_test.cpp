// Scan starts as the user makes them, on the real engine and the fixture
// images mapped through the device map: a volume chosen in the scan-folder
// picker, drive tiles of mapped whole-disk images, the recycle-bin mode's
// tiles, and a volume that cannot be scanned as one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/log_capture_test_support.h"
#include "engine/testing/fixtures.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/recovery_item_info.h"
#include "mainapp/windows/folder_tree.h"
#include "mainapp/windows/folder_tree_nodes.h"
#include "mainapp/windows/function_tab.h"
#include "mainapp/windows/recovery_items.h"
#include "mainapp/windows/scan_folder.h"
#include "mainapp/windows/scan_page_test_support.h"
#include "platform/device/device_map.h"
#include "platform/disks/disk_enumeration.h"
#include "platform/disks/disks_document.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"

namespace {

namespace fs = std::filesystem;
using vq::text::from_utf8;

class ScanStartTest : public vq::testing::ScanPageFixture {
 protected:
  void TearDown() override {
    SetDriveMountLookupForTesting({});
    ScanPageFixture::TearDown();
  }
  // The images mapped, and the disk model built from what the machine's
  // description makes of them alone.
  void MapAndDescribe(const std::string& map) {
    map_ = map;
    Map(map);
    vq::disks::EnumerationOptions options;
    options.system_disks = false;
    options.device_map = vq::device::parse_device_map(map);
    SendDisks(vq::disks::disks_document_text(vq::disks::enumerate_machine(options)));
  }
  // The tiles of a home-page mode, once its page is shown.
  std::vector<const RecoveryBaseItem*> Tiles(const char16_t* mode) {
    Click(mode);
    std::vector<const RecoveryBaseItem*> tiles;
    if (MainWndLocalRecovery* page = Window()->FunctionTab()->LocalPage(mode)) {
      for (const auto& item : page->Items()) {
        if (dynamic_cast<const RecoveryDriveItem*>(item.get()) != nullptr)
          tiles.push_back(item.get());
      }
    }
    return tiles;
  }
  void ClickTile(const RecoveryBaseItem* tile) { ClickControl(tile->GetRoot()->FindControl(u"recovery_item")); }
  // Home from the results ("Home" in the box), the scan ended and the
  // disk list back.
  void GoHome() {
    answers_->Queue(u"cancel");
    Window()->RunCommand(CMD_GO_HOME);
    ASSERT_TRUE(PumpUntil([this] { return Window()->AcceptsScanStart(); }, "the driver to return"));
    MapAndDescribe(map_);
    ASSERT_TRUE(PumpUntil([this] { return !OverlayShown(); }, "the home page"));
  }
  // Clicks a tile and waits for the end of its scan; the text of its box.
  std::u16string ScanFromTile(const RecoveryBaseItem* tile) {
    const size_t boxes = answers_->seen().size();
    answers_->Queue(u"ok");
    ClickTile(tile);
    if (!WaitForBoxes(boxes + 1))
      return u"";
    return answers_->seen().back().text;
  }
  bool Traced(size_t mark, const char16_t* function, const std::u16string& start) {
    for (const auto& line : vq::testing::LogCapture::LinesSince(mark)) {
      if (line.function == function && line.message.rfind(start, 0) == 0)
        return true;
    }
    return false;
  }
  const RecoveryBaseItem* QuickTile(const char16_t* key) {
    Click(u"delete_recovery_item");
    for (const auto& item : Window()->FunctionTab()->LocalPage(u"delete_recovery_item")->Items()) {
      if (item->Info().GetKey() == key)
        return item.get();
    }
    return nullptr;
  }

  std::string map_;
};

zuruva::IListBox* PickerTree(vq::win::Hwnd picker) {
  return dynamic_cast<zuruva::IListBox*>(vq::testing::FindWindowControl(picker, u"folder_tree"));
}

// The node whose name begins with `name`.
zuruva::IBox* PickerNode(vq::win::Hwnd picker, std::u16string_view name) {
  zuruva::IListBox* tree = PickerTree(picker);
  for (int i = 0; tree != nullptr && i < tree->GetCount(); ++i) {
    auto* node = dynamic_cast<zuruva::IBox*>(tree->GetItemAt(i));
    zuruva::ILabel* label = node != nullptr ? node->FindLabel(u"folder_name") : nullptr;
    if (label != nullptr && std::u16string_view(label->GetText()).substr(0, name.size()) == name)
      return node;
  }
  return nullptr;
}

// A volume chosen in the picker comes back as the folder where it is
// mounted, and is scanned as that volume: kind 1, with the deep-scan offer.
// A folder of it is a folder scan of that folder.
TEST_F(ScanStartTest, AVolumeChosenInTheFolderPickerIsScannedAsTheVolume) {
  const std::string mount = temp_.path() + "/media/FAT32";
  fs::create_directories(mount + "/Photos");
  SetDriveMountLookupForTesting([&](std::u16string_view root) { return root == u"D:\\" ? mount : std::string(); });
  SetFolderPlaceLookupForTesting([&](const std::string& real) {
    if (real.rfind(mount, 0) != 0)
      return FolderScanPlace{u"", "ext4"};
    std::u16string inside = from_utf8(real.substr(mount.size()));
    for (char16_t& c : inside)
      c = c == u'/' ? u'\\' : c;
    return FolderScanPlace{u"D:" + (inside.empty() ? u"\\" : inside), "vfat"};
  });
  MapAndDescribe("D=" + Image("fat/fat32"));
  struct Case {
    const char* name;
    std::vector<std::u16string> nodes;  // opened in turn, the last chosen
    int kind;
    bool deep_button, volume_button;
  } cases[] = {
      {"the volume", {u"D:"}, 1, true, false},
      {"a folder of it", {u"D:", u"Photos"}, 2, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t boxes = answers_->seen().size();
    answers_->Queue(u"ok");
    std::vector<vq::testing::WindowStep> steps;
    for (size_t i = 0; i < c.nodes.size(); ++i) {
      const bool last = i + 1 == c.nodes.size();
      steps.push_back([node_name = c.nodes[i], last](vq::win::Hwnd picker) {
        zuruva::IBox* node = PickerNode(picker, node_name);
        if (node == nullptr)
          return false;
        if (!last) {
          node->FindControl(u"btn_folder_status")->SendNotify(zuruva::EVENT_CLICK, 0, 0);
          return !ChildFolderNodes(node).empty();
        }
        return PickerTree(picker)->SelectItem(PickerTree(picker)->GetItemIndex(node), false, true, true);
      });
    }
    steps.push_back([](vq::win::Hwnd picker) {
      zuruva::IControl* ok = vq::testing::FindWindowControl(picker, u"btn_ok");
      if (ok == nullptr || !ok->IsEnabled())
        return false;
      ok->SendNotify(zuruva::EVENT_CLICK, 0, 0);
      return true;
    });
    const RecoveryBaseItem* folder = QuickTile(u"folder");
    ASSERT_NE(folder, nullptr);
    vq::testing::DriveModalWindow(kSelectScanFolderWindowClass, std::move(steps), [&] { ClickTile(folder); });
    ASSERT_TRUE(WaitForBoxes(boxes + 1)) << "the scan's end";
    EXPECT_EQ(GlobalStateManager::GetInstance().GetScanKind(), c.kind);
    EXPECT_NE(answers_->seen().back().text.find(u"Scan completed!"), std::u16string::npos)
        << vq::text::to_utf8(answers_->seen().back().text);
    EXPECT_TRUE(Visible(u"scan_deep_guide"));
    EXPECT_EQ(Visible(u"btn_deep_scan"), c.deep_button);
    EXPECT_EQ(Visible(u"btn_volume_scan"), c.volume_button);
    GoHome();
  }
}

// A whole-disk image (an MBR, the NTFS volumes FIRST at 1 MiB and SECOND at
// 17 MiB, gaps too small to offer) mapped to a letter or as a disk: its
// volumes are volumes of Deleted File Recovery, named by their labels, and
// each tile scans its volume's place on the disk. A zero-filled image
// mapped to a letter is one free region, whose tile scans it too.
TEST_F(ScanStartTest, EveryTileOfAMappedWholeDiskImageScansItsPlace) {
  const std::string zeros = temp_.path() + "/zeros.img";
  fs::resize_file((std::ofstream(zeros), zeros), 20u << 20);
  struct Case {
    const char* name;
    std::string map;
    int disk;
    std::vector<std::u16string> volumes;  // of Deleted File Recovery
    std::vector<uint64_t> offsets;        // of the lost-partition page's tiles
    uint64_t files;                       // at least, per tile
  } cases[] = {
      {"to a letter",
       "D=" + Image("ntfs/disk"),
       vq::device::letter_disk_number('D'),
       {u"FIRST", u"SECOND"},
       {1048576, 17825792},
       13},
      {"as a disk", "PhysicalDrive1=" + Image("ntfs/disk"), 1, {u"FIRST", u"SECOND"}, {1048576, 17825792}, 13},
      {"zero-filled, to a letter", "E=" + zeros, vq::device::letter_disk_number('E'), {}, {0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapAndDescribe(c.map);
    std::vector<std::u16string> volumes;
    for (const RecoveryBaseItem* tile : Tiles(u"delete_recovery_item"))
      volumes.push_back(tile->Info().GetName());
    EXPECT_EQ(volumes, c.volumes);
    const std::vector<const RecoveryBaseItem*> tiles = Tiles(u"part_recovery_item");
    ASSERT_EQ(tiles.size(), c.offsets.size());
    for (size_t i = 0; i < c.offsets.size(); ++i) {
      SCOPED_TRACE(i);
      const RecoveryItemInfo& info = Tiles(u"part_recovery_item")[i]->Info();
      EXPECT_EQ(info.GetKind() == kRecoveryItemLostRegion, c.volumes.empty()) << "a lost partition only when free";
      const uint64_t end = c.offsets[i] + static_cast<uint64_t>(info.GetTotalSize());
      const size_t mark = vq::testing::LogCapture::Mark();
      const std::u16string box = ScanFromTile(Tiles(u"part_recovery_item")[i]);
      ASSERT_FALSE(box.empty()) << "the scan's end";
      EXPECT_NE(box.find(u"Scan completed!"), std::u16string::npos) << vq::text::to_utf8(box);
      EXPECT_EQ(GlobalStateManager::GetInstance().GetScanKind(), 3);
      EXPECT_TRUE(Traced(mark, u"MainWnd::excuteDiskScan",
                         vq::text::wformat(u"disk id is %d, start offset is %s, end offset is %s", c.disk,
                                           std::to_string(c.offsets[i]), std::to_string(end))));
      EXPECT_GE(FilesCount(), c.files);
      GoHome();
    }
  }
}

// A tile whose disk the model could not number says so instead of doing
// nothing.
TEST_F(ScanStartTest, ATileOfADiskWithoutANumberSaysItCannotScan) {
  SendDisks(R"({"disks":[{"id":"{D9}","busType":11,"deviceType":7,"name":"/nowhere/disk.img","extents":[)"
            R"({"type":1,"offset":0,"size":20971520,"volumeId":"{00000000-0000-0000-0000-000000000000}"}]}],)"
            R"("volumes":[]})");
  const std::vector<const RecoveryBaseItem*> tiles = Tiles(u"part_recovery_item");
  ASSERT_EQ(tiles.size(), 1u);
  answers_->Queue(u"ok");
  ClickTile(tiles[0]);
  ASSERT_TRUE(WaitForBoxes(1));
  EXPECT_EQ(answers_->seen()[0].text, u"Disk info changed, cannot scan. Check disk and try again.");
  EXPECT_EQ(Page(u"content"), 0) << "still home";
}

// A volume the engine cannot open as one (drive C holds a whole disk's MBR)
// is scanned again as its place on its disk.
TEST_F(ScanStartTest, AVolumeThatCannotBeScannedAsOneIsScannedAsItsPlaceOnTheDisk) {
  Map("C=" + Image("ntfs/disk") + ";PhysicalDrive0=" + Image("ntfs/disk"));
  SendDisks(R"({"disks":[{"id":"{D0}","busType":11,"deviceType":7,"name":"\\\\.\\PhysicalDrive0","extents":[)"
            R"({"type":2,"offset":1048576,"size":12582912,"volumeId":"{00000000-0000-0000-0000-000000000001}"}]}],)"
            R"("volumes":[{"id":"{00000000-0000-0000-0000-000000000001}","guid":"\\\\?\\Volume1\\","fsVolumeId":)"
            R"("{00000000-0000-0000-0000-000000000001}","fsLabel":"FIRST","driveLetter":"C","size":12582912,)"
            R"("plex":[{"extents":[{"diskId":"{D0}","offset":1048576}]}]}]})");
  const size_t mark = vq::testing::LogCapture::Mark();
  answers_->Queue(u"ok");
  StartScan(1, u"C:\\");
  ASSERT_TRUE(WaitForBoxes(1));
  EXPECT_TRUE(Traced(mark, u"MainWnd::OnVolumeScanFailed", u"failed, swith to disk scan"));
  EXPECT_TRUE(Traced(mark, u"MainWnd::excuteDiskScan",
                     u"disk id is 0, start offset is 1048576, end offset is 13631488, path name is C:\\"));
  EXPECT_EQ(GlobalStateManager::GetInstance().GetScanKind(), 3);
  EXPECT_GE(FilesCount(), 13u) << "FIRST's files";
}

// In the recycle-bin mode a drive tile scans that volume's recycle bin
// only, as a folder scan.
TEST_F(ScanStartTest, InTheRecycleBinModeATileScansOnlyItsVolumesRecycleBin) {
  MapAndDescribe("C=" + Image("fat/fat32"));
  size_t binned = 0;
  for (const auto& entry : kr::testing::fixture_manifest("fat/fat32"))
    binned += !entry.folder && entry.path.rfind("$RECYCLE.BIN\\", 0) == 0 ? 1 : 0;
  ASSERT_GT(binned, 0u);
  const std::vector<const RecoveryBaseItem*> tiles = Tiles(u"recycle_recovery_item");
  ASSERT_EQ(tiles.size(), 1u);
  const size_t mark = vq::testing::LogCapture::Mark();
  ScanFromTile(tiles[0]);
  EXPECT_EQ(GlobalStateManager::GetInstance().GetScanKind(), 2);
  EXPECT_TRUE(Traced(mark, u"MainWnd::excutePathScan", u"path is C:\\$RECYCLE.BIN\\"));
  EXPECT_GT(FilesCount(), 0u);
  EXPECT_LE(FilesCount(), binned) << "not the whole volume's";
}

}  // namespace
