// The home page inside the main window on the headless desktop: the mode
// pages built from the disk model, the volumes grouped by disk, the quick
// row per mode and the tiles' texts.
#include <gtest/gtest.h>
#include <json/json.h>
#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/json_utils.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/windows/function_tab.h"
#include "mainapp/windows/main_wnd_test_support.h"
#include "mainapp/windows/recovery_items.h"
#include "platform/text/utf.h"

namespace {

using namespace vq::win;
using HomePageTest = vq::testing::MainWndFixture;

constexpr uint64_t kGiB = 1024ull * 1024 * 1024;

Json::Value Volume(const std::string& id, const char* letter, uint64_t size) {
  Json::Value v;
  v["id"] = id;
  v["guid"] = "\\\\?\\Volume" + id + "\\";
  v["fsVolumeId"] = id;
  v["fsLabel"] = std::string("Data ") + letter;
  v["driveLetter"] = letter;
  v["flags"] = 0;
  v["size"] = Json::UInt64(size);
  v["fsAvailableAllocationUnits"] = Json::UInt64(size / 4096 / 4);
  v["fsAllocationUnitSize"] = 4096;
  return v;
}

// A local disk named by its device, holding the volumes given.
Json::Value Disk(const std::string& id, const std::string& device, const std::vector<std::string>& volumes) {
  Json::Value d;
  d["id"] = id;
  d["busType"] = 11;
  d["deviceType"] = 7;
  d["name"] = device;
  d["extents"] = Json::Value(Json::arrayValue);
  uint64_t offset = 1024 * 1024;
  for (const std::string& volume : volumes) {
    Json::Value e;
    e["type"] = 2;
    e["offset"] = Json::UInt64(offset);
    e["size"] = Json::UInt64(kGiB);
    e["volumeId"] = volume;
    d["extents"].append(e);
    offset += kGiB;
  }
  return d;
}

class HomePage : public HomePageTest {
 protected:
  void SetUp() override {
    HomePageTest::SetUp();
    // Two image files stand for the physical drives 0 and 2.
    const std::string zero = temp_.path() + "/disk0.img", two = temp_.path() + "/disk2.img";
    std::ofstream(zero) << "0";
    std::ofstream(two) << "2";
    const std::string map = "PhysicalDrive0=" + zero + ";PhysicalDrive2=" + two;
    setenv("VQ_DEVICE_MAP", map.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VQ_DEVICE_MAP");
    HomePageTest::TearDown();
  }
  void SendDocument(const std::vector<Json::Value>& disks, const std::vector<Json::Value>& volumes) {
    Json::Value root;
    root["disks"] = Json::Value(Json::arrayValue);
    root["volumes"] = Json::Value(Json::arrayValue);
    for (const Json::Value& d : disks)
      root["disks"].append(d);
    for (const Json::Value& v : volumes)
      root["volumes"].append(v);
    std::string text;
    JsonWriteText(root, text);
    text.push_back('\0');
    CopyDataStruct cds{COPYDATA_DISK_INFO, static_cast<uint32_t>(text.size()), text.data()};
    send_message(main_, WM_COPYDATA, 0, reinterpret_cast<LParam>(&cds));
    session_.desktop().pump_until_idle();
  }
  // Three volumes on disk 0 (two) and disk 2, a fourth on a disk of no
  // readable number; disk 2 is listed first.
  void SendFourVolumes() {
    SendDocument({Disk("{D2}", "\\\\.\\PhysicalDrive2", {"{00000000-0000-0000-0000-000000000003}"}),
                  Disk("{DX}", "", {"{00000000-0000-0000-0000-000000000004}"}),
                  Disk("{D0}", "\\\\.\\PhysicalDrive0",
                       {"{00000000-0000-0000-0000-000000000001}", "{00000000-0000-0000-0000-000000000002}"})},
                 {Volume("{00000000-0000-0000-0000-000000000001}", "C", 100 * kGiB),
                  Volume("{00000000-0000-0000-0000-000000000002}", "D", 40 * kGiB),
                  Volume("{00000000-0000-0000-0000-000000000003}", "E", 8 * kGiB),
                  Volume("{00000000-0000-0000-0000-000000000004}", "F", 4 * kGiB)});
  }
  MainWndFunctionTab* Tab() { return Window()->FunctionTab(); }
  zuruva::IBox* PageRoot(const char16_t* tab) {
    MainWndLocalRecovery* page = Tab()->LocalPage(tab);
    return page != nullptr ? page->Root() : nullptr;
  }
  static std::u16string LabelText(zuruva::IBox* root, const char16_t* name) {
    zuruva::ILabel* label = root != nullptr ? root->FindLabel(name) : nullptr;
    return label != nullptr && label->GetText() != nullptr ? label->GetText() : u"<none>";
  }
};

TEST_F(HomePage, TheStartOpensTheDeletedFilesModeWithItsViewEvent) {
  Start();
  ASSERT_NE(Tab(), nullptr);
  EXPECT_EQ(Tab()->CurrentTab(), u"delete_recovery_item");
  EXPECT_EQ(VaultiqMainApp::GetInstance().GetUsageEventPrefix(), u"modeDeletedFile");
  zuruva::IBox* root = PageRoot(u"delete_recovery_item");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(LabelText(root, u"local_recovery_title"), u"Select location to scan and recover lost files");
  EXPECT_EQ(LabelText(root, u"disk_drive_lb"), u"Hard Drive (0)");
  EXPECT_EQ(root->FindBox(u"drive_list_container")->GetCount(), 0);
  EXPECT_EQ(root->FindBox(u"fast_container")->GetCount(), 3);
}

TEST_F(HomePage, VolumesAreGroupedByDiskInUnsignedOrderWithTheFirstTileHot) {
  Start();
  SendFourVolumes();
  zuruva::IBox* root = PageRoot(u"delete_recovery_item");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(LabelText(root, u"disk_drive_lb"), u"Hard Drive (4)");
  zuruva::IBox* list = root->FindBox(u"drive_list_container");
  ASSERT_EQ(list->GetCount(), 6) << "a title row and a tile box per disk";
  struct Group {
    const char16_t* title;
    int tiles;
  };
  const Group groups[] = {{u"Disk 0", 2}, {u"Disk 2", 1}, {u"Disk -1", 1}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    auto* title = dynamic_cast<zuruva::IBox*>(list->GetItemAt(2 * i));
    auto* tiles = dynamic_cast<zuruva::IBox*>(list->GetItemAt(2 * i + 1));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(tiles, nullptr);
    EXPECT_EQ(LabelText(title, u"drive_item_lb"), groups[i].title);
    EXPECT_EQ(tiles->GetCount(), groups[i].tiles);
  }
  auto* first_tiles = dynamic_cast<zuruva::IBox*>(list->GetItemAt(1));
  auto* first = dynamic_cast<zuruva::IBox*>(first_tiles->GetItemAt(0));
  auto* second = dynamic_cast<zuruva::IBox*>(first_tiles->GetItemAt(1));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->FindControl(u"recovery_item")->GetState(), 1);
  EXPECT_TRUE(first->FindControl(u"recovery_item_hover_tips")->IsVisible());
  EXPECT_FALSE(second->FindControl(u"recovery_item_hover_tips")->IsVisible());
  EXPECT_EQ(LabelText(first, u"recovery_item_used_des"), u"75.00 GB/100.00 GB");
}

TEST_F(HomePage, TheQuickRowFollowsTheModeAndASecondSwitchKeepsThePage) {
  Start();
  SendFourVolumes();
  struct Case {
    const char16_t* tab;
    const char16_t* prefix;
    int fast_items;  // -1: row and label hidden
  };
  const Case cases[] = {
      {u"recycle_recovery_item", u"modeEmptyRecycleBin", 1}, {u"format_recovery_item", u"modeFormat", -1},
      {u"part_recovery_item", u"modeLostPartition", -1},     {u"deep_recovery_item", u"modeDeepScan", -1},
      {u"delete_recovery_item", u"modeDeletedFile", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vq::text::to_utf8(c.tab));
    Tab()->SwitchTab(c.tab);
    session_.desktop().pump_until_idle();
    EXPECT_EQ(VaultiqMainApp::GetInstance().GetUsageEventPrefix(), c.prefix);
    zuruva::IBox* root = PageRoot(c.tab);
    ASSERT_NE(root, nullptr);
    zuruva::IBox* fast = root->FindBox(u"fast_container");
    EXPECT_EQ(fast->IsVisible(), c.fast_items >= 0);
    EXPECT_EQ(root->FindControl(u"fast_container_label")->IsVisible(), c.fast_items >= 0);
    if (c.fast_items >= 0) {
      EXPECT_EQ(fast->GetCount(), c.fast_items);
    }
  }
  MainWndLocalRecovery* page = Tab()->LocalPage(u"recycle_recovery_item");
  vq::testing::RecordedTelemetry telemetry;
  ASSERT_TRUE(telemetry.ready());
  Tab()->SwitchTab(u"recycle_recovery_item");
  EXPECT_EQ(telemetry.TakeTypes(), std::vector<std::u16string>{u"modeEmptyRecycleBin_view"});
  EXPECT_EQ(Tab()->LocalPage(u"recycle_recovery_item"), page);
  EXPECT_EQ(VaultiqMainApp::GetInstance().GetUsageEventPrefix(), u"modeEmptyRecycleBin");
}

TEST(DriveItems, TheUsageBarStaysWithinZeroAndAHundred) {
  struct Case {
    int64_t used, total;
    double percent;
  };
  const Case cases[] = {{0, 0, 0}, {5, 0, 0}, {25, 100, 25}, {300, 100, 100}, {-1, 100, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.used) + "/" + std::to_string(c.total));
    EXPECT_DOUBLE_EQ(UsagePercent(c.used, c.total), c.percent);
  }
}

TEST(DriveItems, ALockedVolumeShowsOnlyItsTotal) {
  RecoveryItemInfo info;
  info.SetTotalSize(100 * static_cast<int64_t>(kGiB));
  info.SetUsedSize(static_cast<int64_t>(10.5 * kGiB));
  EXPECT_EQ(UsageText(info), u"10.50 GB/100.00 GB");
  info.SetKind(kRecoveryItemBitLockerLocked);
  EXPECT_EQ(UsageText(info), u"100.00 GB");
}

}  // namespace
