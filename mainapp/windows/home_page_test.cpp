// The home page inside the main window on the headless desktop: the mode
// pages built from the disk model, the volumes grouped by disk, the quick
// row per mode and the tiles' texts.
#include <gtest/gtest.h>
#include <json/json.h>
#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/app_paths.h"
#include "common/json_utils.h"
#include "mainapp/foundation/vaultiq_main_app.h"
#include "mainapp/scancore/recovery_entry_info.h"
#include "mainapp/windows/function_tab.h"
#include "mainapp/windows/main_wnd_test_support.h"
#include "mainapp/windows/navigation_bar.h"
#include "mainapp/windows/recovery_items.h"
#include "mainapp/windows/scan_folder_picker.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"
#include "platform/window/virtual_keys.h"
#include "zuruva/controls/list_box_base.h"
#include "zuruva/core/window_messages.h"
#include "zuruva/core/window_sink.h"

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
Json::Value Disk(const std::string& id, const std::string& device, const std::vector<std::string>& volumes,
                 int bus = 11) {
  Json::Value d;
  d["id"] = id;
  d["busType"] = bus;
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
  const Group groups[] = {{u"Disk 0", 2}, {u"Disk 2", 1}, {u"Other Drives", 1}};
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

std::u16string ClickedItem() { return RecoveryEntryInfo::GetInstance().Get().clkitem; }

bool OptionSelected(zuruva::IControl* option) {
  auto* box = dynamic_cast<zuruva::IOptionBox*>(option);
  return box != nullptr && box->IsSelected();
}

TEST_F(HomePage, TheNavigationBarSwitchesModesByMouseAndKeyboard) {
  Start();
  SendDocument({}, {});  // the loading overlay goes
  EXPECT_TRUE(OptionSelected(Control(u"delete_recovery_item")));
  EXPECT_EQ(ClickedItem(), u"local_delete");
  EXPECT_EQ(Tab()->CurrentTab(), u"delete_recovery_item");
  struct Case {
    const char16_t* option;
    bool by_keyboard;
    const char16_t* clicked_item;
    const char16_t* prefix;
  };
  const Case cases[] = {
      {u"external_recovery_item", false, u"extern", u"modeUsbSdCard"},
      {u"format_recovery_item", false, u"local_format", u"modeFormat"},
      {u"deep_recovery_item", true, u"deep", u"modeDeepScan"},
      {u"part_recovery_item", true, u"local_lostpart", u"modeLostPartition"},
      {u"recycle_recovery_item", false, u"local_recycle", u"modeEmptyRecycleBin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vq::text::to_utf8(c.option));
    // What the last scan start left for its events.
    VaultiqMainApp::GetInstance().SetSecondText(u"C");
    if (c.by_keyboard) {
      Control(c.option)->SetFocus();
      session_.desktop().key_down(VK_SPACE);
      session_.desktop().key_up(VK_SPACE);
      session_.desktop().pump_until_idle();
    } else {
      Click(c.option);
    }
    EXPECT_EQ(Tab()->CurrentTab(), c.option);
    EXPECT_EQ(ClickedItem(), c.clicked_item);
    EXPECT_EQ(VaultiqMainApp::GetInstance().GetUsageEventPrefix(), c.prefix);
    EXPECT_EQ(VaultiqMainApp::GetInstance().GetSecondText(), u"") << "the event detail of another mode";
    EXPECT_TRUE(OptionSelected(Control(c.option)));
    EXPECT_FALSE(OptionSelected(Control(u"delete_recovery_item"))) << "one group";
  }
  EXPECT_TRUE(Tab()->IsRecycleMode());
}

TEST_F(HomePage, FoldingTheLocalModesKeepsTheModeAndItsPage) {
  Start();
  SendDocument({}, {});  // the loading overlay goes
  MainWndLocalRecovery* page = Tab()->LocalPage(u"delete_recovery_item");
  ASSERT_NE(page, nullptr);
  Click(u"local_recovery_item");
  EXPECT_FALSE(Control(u"local_recovery_sub_items")->IsVisible());
  EXPECT_EQ(Tab()->CurrentTab(), u"delete_recovery_item");
  EXPECT_EQ(Tab()->LocalPage(u"delete_recovery_item"), page);
  EXPECT_TRUE(OptionSelected(Control(u"delete_recovery_item"))) << "hidden, still chosen";
  EXPECT_TRUE(vq::testing::ControlCenter(main_, u"external_recovery_item")) << "the other modes stay reachable";
  Click(u"local_recovery_item");
  EXPECT_TRUE(Control(u"local_recovery_sub_items")->IsVisible());
}

TEST_F(HomePage, TheExternalPageListsUsbVolumesOrItsEmptyState) {
  Start();
  SendDocument({}, {});  // the loading overlay goes
  Click(u"external_recovery_item");
  MainWndExternRecovery* page = Tab()->ExternPage();
  ASSERT_NE(page, nullptr);
  auto shown = [&] { return page->Root()->FindTabBox(u"extern_drive_tab")->GetCurSel(); };
  EXPECT_EQ(shown(), 0) << "no_extern";
  EXPECT_EQ(LabelText(page->Root(), u"extern_disk_drive_lb"), u"External Device (0)");

  SendDocument(
      {Disk("{D0}", "\\\\.\\PhysicalDrive0", {"{00000000-0000-0000-0000-000000000001}"}),
       Disk("{U}", "", {"{00000000-0000-0000-0000-000000000005}", "{00000000-0000-0000-0000-000000000006}"}, 7)},
      {Volume("{00000000-0000-0000-0000-000000000001}", "C", 100 * kGiB),
       Volume("{00000000-0000-0000-0000-000000000005}", "G", 16 * kGiB),
       Volume("{00000000-0000-0000-0000-000000000006}", "H", 16 * kGiB)});
  EXPECT_EQ(shown(), 1) << "find_extern";
  EXPECT_EQ(LabelText(page->Root(), u"extern_disk_drive_lb"), u"External Device (2)");
  zuruva::IBox* tiles = page->Root()->FindBox(u"extern_disk_driver_container");
  ASSERT_EQ(tiles->GetCount(), 2);
  auto* first = dynamic_cast<zuruva::IBox*>(tiles->GetItemAt(0));
  EXPECT_FALSE(first->FindControl(u"recovery_item_hover_tips")->IsVisible()) << "nothing preselected";
  EXPECT_EQ(PageRoot(u"delete_recovery_item")->FindBox(u"drive_list_container")->GetCount(), 2)
      << "the USB disk stays off the local page";

  SendDocument({}, {});
  EXPECT_EQ(shown(), 0);
  EXPECT_EQ(tiles->GetCount(), 0);
  ASSERT_FALSE(OverlayShown());
  Click(u"btn_not_find");
  EXPECT_TRUE(OverlayShown()) << "the empty state's Refresh reloads the disk list";
}

// The scan requests that reach the main window, with their payload copied
// while it lives; the scan itself is not started.
class ScanRequests final : public zuruva::IMessageFilter {
 public:
  explicit ScanRequests(Hwnd main) : main_(main) {
    send_message(main_, zuruva::UIM_SETMESSAGEFILTER, 0, reinterpret_cast<LParam>(this));
  }
  ~ScanRequests() {
    if (is_window(main_))
      send_message(main_, zuruva::UIM_SETMESSAGEFILTER, 0, 0);
  }
  LResult FilterMessage(Hwnd, uint32_t message, WParam wparam, LParam lparam, bool* handled) override {
    if (message != WM_START_SCAN_WITH_KEY && message != WM_START_SCAN_WITH_PARAM)
      return 0;
    const auto* text = reinterpret_cast<const char16_t*>(lparam);
    seen.push_back(Request{message, static_cast<int>(wparam), text != nullptr ? text : u"<null>"});
    *handled = true;
    return 0;
  }
  struct Request {
    uint32_t message;
    int wparam;
    std::u16string text;
    friend bool operator==(const Request&, const Request&) = default;
  };
  std::vector<Request> seen;

 private:
  Hwnd main_;
};

class HomePageClicks : public HomePage {
 protected:
  void TearDown() override {
    SetScanFolderChooserForTesting({});
    HomePage::TearDown();
  }
  void ClickTile(zuruva::IBox* tile) {
    zuruva::IControl* box = tile->FindControl(u"recovery_item");
    ASSERT_NE(box, nullptr);
    Rect r;
    box->GetPos(&r, true);
    Point at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ASSERT_TRUE(client_to_screen(main_, &at));
    session_.desktop().mouse_move(at);
    session_.desktop().mouse_down(MouseButton::left, at);
    session_.desktop().mouse_up(MouseButton::left, at);
    session_.desktop().pump_until_idle();
  }
  zuruva::IBox* QuickTile(int index) {
    return dynamic_cast<zuruva::IBox*>(PageRoot(u"delete_recovery_item")->FindBox(u"fast_container")->GetItemAt(index));
  }
};

TEST_F(HomePageClicks, ADriveTileSendsItsKey) {
  Start();
  SendFourVolumes();
  ScanRequests requests(main_);
  zuruva::IBox* list = PageRoot(u"delete_recovery_item")->FindBox(u"drive_list_container");
  auto* tile = dynamic_cast<zuruva::IBox*>(dynamic_cast<zuruva::IBox*>(list->GetItemAt(1))->GetItemAt(1));
  ASSERT_NE(tile, nullptr);
  const std::u16string key = tile->GetDataId();
  const std::shared_ptr<RecoveryItemInfo> item = MerrowManager::GetInstance().FindItemByKey(key);
  ASSERT_NE(item, nullptr) << "the main window finds the volume by the key it gets";
  EXPECT_EQ(item->GetDriveLetter(), u"D") << "the second volume of disk 0";
  ClickTile(tile);
  EXPECT_EQ(requests.seen, (std::vector<ScanRequests::Request>{{WM_START_SCAN_WITH_KEY, 0, key}}));
}

TEST_F(HomePageClicks, QuickItemsSendTheirScanAndTheirEvent) {
  const std::string trash = vq::platform::xdg_data_home() + "/Trash/files";
  struct Case {
    const char* name;
    int tile;            // 0 recycle bin, 1 desktop, 2 folder
    const char* chosen;  // the chooser's answer; null: cancelled
    std::vector<std::u16string> events;
    int kind;             // -1: nothing sent
    std::u16string path;  // for kind 2
    bool desktop_entry;
  };
  const std::u16string desktop = GetDesktopFolder() + u"/";
  const Case cases[] = {
      {"recycle bin", 0, nullptr, {u"modeDeletedFile_scanRecycleBin_click"}, 0, u"", false},
      {"desktop", 1, nullptr, {u"modeDeletedFile_scanDesktop_click"}, 2, desktop, true},
      {"folder cancelled", 2, nullptr, {}, -1, u"", true},
      {"folder",
       2,
       "/media/data/Photos 2024",
       {u"modeDeletedFile_scanFolder_click"},
       2,
       u"/media/data/Photos 2024/",
       false},
      {"folder with its slash", 2, "/srv/", {u"modeDeletedFile_scanFolder_click"}, 2, u"/srv/", false},
      {"the trash", 2, trash.c_str(), {u"modeDeletedFile_scanFolder_click"}, 0, u"", true},
      {"the recycle-bin entry", 2, "recycle bin", {u"modeDeletedFile_scanFolder_click"}, 0, u"", true},
  };
  Start();
  SendFourVolumes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VaultiqMainApp::GetInstance().SetUsageEventPrefix(u"modeDeletedFile");
    RecoveryEntryInfo::GetInstance().Set({.second_flag = c.tile == 2});
    SetScanFolderChooserForTesting([&](Hwnd owner, const vq::platform::FolderPickRequest& request) {
      EXPECT_EQ(owner, main_);
      EXPECT_EQ(request.title, "Select path to scan and recover files:");
      vq::platform::FolderPickResult result;
      result.status =
          c.chosen != nullptr ? vq::platform::FolderPickStatus::chosen : vq::platform::FolderPickStatus::cancelled;
      result.folder = c.chosen != nullptr ? c.chosen : "";
      return result;
    });
    vq::testing::RecordedTelemetry telemetry;
    ASSERT_TRUE(telemetry.ready());
    ScanRequests requests(main_);
    ClickTile(QuickTile(c.tile));
    EXPECT_EQ(telemetry.TakeTypes(), c.events);
    std::vector<ScanRequests::Request> expected;
    if (c.kind == 0)
      expected.push_back({WM_START_SCAN_WITH_PARAM, 0, u"<null>"});
    else if (c.kind == 2)
      expected.push_back({WM_START_SCAN_WITH_PARAM, 2, c.path});
    EXPECT_EQ(requests.seen, expected);
    EXPECT_EQ(RecoveryEntryInfo::GetInstance().Get().second_flag, c.desktop_entry);
    if (c.kind < 0) {
      EXPECT_EQ(VaultiqMainApp::GetInstance().GetUsageEventPrefix(), u"modeDeletedFile");
    }
  }
}

TEST_F(HomePage, ALongDriveListScrollsByWheelAndToTheFocusedTile) {
  Start();
  std::vector<std::string> ids;
  std::vector<Json::Value> volumes;
  for (int i = 0; i < 18; ++i) {
    char id[64];
    snprintf(id, sizeof id, "{00000000-0000-0000-0000-0000000001%02d}", i);
    ids.push_back(id);
    const char letter[2] = {static_cast<char>('E' + i), 0};
    volumes.push_back(Volume(id, letter, kGiB));
  }
  SendDocument({Disk("{D0}", "\\\\.\\PhysicalDrive0", ids)}, volumes);
  auto* scroll = dynamic_cast<zuruva::ListBoxBase*>(PageRoot(u"delete_recovery_item")->FindControl(u"drive_scroll"));
  ASSERT_NE(scroll, nullptr);
  ASSERT_GT(scroll->GetScrollRange().cy, 0) << "the list overflows the page";
  EXPECT_EQ(scroll->GetScrollPos().y, 0);

  const std::optional<Point> at = vq::testing::ControlCenter(main_, u"fast_container");
  ASSERT_TRUE(at);
  session_.desktop().mouse_move(*at);
  session_.desktop().wheel(*at, -120);
  session_.desktop().pump_until_idle();
  EXPECT_GT(scroll->GetScrollPos().y, 0) << "the wheel over a tile scrolls the list";

  scroll->SetScrollPos(0, 0);
  zuruva::IBox* list = PageRoot(u"delete_recovery_item")->FindBox(u"drive_list_container");
  auto* tiles = dynamic_cast<zuruva::IBox*>(list->GetItemAt(1));
  auto* last = dynamic_cast<zuruva::IBox*>(tiles->GetItemAt(tiles->GetCount() - 1));
  last->FindControl(u"recovery_item")->SetFocus();
  session_.desktop().pump_until_idle();
  EXPECT_EQ(scroll->GetScrollPos().y, scroll->GetScrollRange().cy) << "Tab to the last tile brings it into view";
}

// The desktop's folder chooser keeps the main window disabled and is no
// window of ours to tell: a volume change then reloads the list without a
// box, so the home page is current when the chooser closes.
TEST_F(HomePage, AVolumeChangeUnderTheFolderChooserReloadsQuietly) {
  Start();
  SendFourVolumes();
  ASSERT_FALSE(OverlayShown());
  vq::testing::BoxAnswerer boxes(session_.desktop());
  enable_window(main_, false);
  post_message(main_, WM_VDS_CHANGED, 0, 0);
  session_.desktop().pump_until_idle();
  enable_window(main_, true);
  EXPECT_TRUE(boxes.seen().empty());
  EXPECT_TRUE(OverlayShown()) << "the list reloads";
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

// A drive tile's click hands the main window a key the disk model finds the
// tile's own volume by.
TEST_F(HomePage, EveryDriveTileCarriesTheKeyOfItsVolume) {
  Start();
  SendFourVolumes();
  MainWndLocalRecovery* page = Tab()->LocalPage(u"delete_recovery_item");
  ASSERT_NE(page, nullptr);
  int tiles = 0;
  for (const auto& item : page->Items()) {
    if (item->Info().GetDriveLetter().empty())
      continue;  // the quick row
    ++tiles;
    const char16_t* key = item->GetRoot()->GetDataId();
    ASSERT_NE(key, nullptr);
    const std::shared_ptr<RecoveryItemInfo> found = MerrowManager::GetInstance().FindItemByKey(key);
    ASSERT_NE(found, nullptr) << vq::text::to_utf8(item->Info().GetDriveLetter());
    EXPECT_EQ(found->GetDriveLetter(), item->Info().GetDriveLetter());
  }
  EXPECT_EQ(tiles, 4);
}

}  // namespace
