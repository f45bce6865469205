#include "mainapp/scancore/merrow_manager.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/json_utils.h"
#include "common/log_capture_test_support.h"
#include "common/text_utils.h"
#include "mainapp/scancore/merrow_manager_test_support.h"
#include "platform/folders/scoped_env_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"

namespace {

using vq::testing::DiskModelWindows;
using vq::testing::LogCapture;

constexpr uint64_t kMiB = 1 << 20, kGiB = 1ull << 30;
constexpr char kZero[] = "{00000000-0000-0000-0000-000000000000}";
constexpr char kLockedVolume[] = "{11111111-0000-0000-0000-00000000000B}";

std::string guid(int n) {
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-0000-0000-0000-000000000000}", n);
  return text;
}

// A volume of the document on one disk extent.
Json::Value volume(const std::string& id, const char* letter, const char* label, uint64_t size, const std::string& disk,
                   uint64_t offset, uint32_t flags = 0, bool file_system = true) {
  Json::Value v;
  v["id"] = id;
  v["guid"] = "\\\\?\\Volume" + id + "\\";
  v["fsVolumeId"] = file_system ? id : kZero;
  v["fsLabel"] = label;
  v["driveLetter"] = letter ? std::string(letter) : std::string(1, '\0');
  v["flags"] = flags;
  v["size"] = Json::UInt64(size);
  v["fsAvailableAllocationUnits"] = Json::UInt64(size / 4096 / 4);  // a quarter free
  v["fsAllocationUnitSize"] = 4096;
  Json::Value extent;
  extent["diskId"] = disk;
  extent["offset"] = Json::UInt64(offset);
  v["plex"][0]["extents"][0] = extent;
  return v;
}

Json::Value extent(int type, uint64_t offset, uint64_t size, const std::string& volume_id = kZero) {
  Json::Value e;
  e["type"] = type;
  e["offset"] = Json::UInt64(offset);
  e["size"] = Json::UInt64(size);
  e["volumeId"] = volume_id;
  return e;
}

Json::Value disk(const std::string& id, int bus, std::vector<Json::Value> extents, unsigned device_type = 7,
                 const std::string& name = "") {
  Json::Value d;
  d["id"] = id;
  d["busType"] = bus;
  d["deviceType"] = device_type;
  d["name"] = name;
  d["extents"] = Json::Value(Json::arrayValue);
  for (Json::Value& e : extents)
    d["extents"].append(e);
  return d;
}

std::string document(std::vector<Json::Value> disks, std::vector<Json::Value> volumes) {
  Json::Value root;
  root["disks"] = Json::Value(Json::arrayValue);
  root["volumes"] = Json::Value(Json::arrayValue);
  for (Json::Value& d : disks)
    root["disks"].append(d);
  for (Json::Value& v : volumes)
    root["volumes"].append(v);
  std::string text;
  JsonWriteText(root, text);
  return text;
}

// "name kind local size" per item.
std::vector<std::string> describe(const RecoveryItemList& items) {
  std::vector<std::string> lines;
  for (const auto& item : items) {
    lines.push_back(WideToUtf8String(item->GetName()) + " " + std::to_string(item->GetKind()) + " " +
                    (item->IsLocal() ? "local" : "usb") + " " + std::to_string(item->GetTotalSize() / kMiB));
  }
  return lines;
}

class MerrowManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model().SetLockCheckForTesting(
        [](const std::u16string& path) { return path == u"\\\\?\\Volume" + Utf8ToWide(kLockedVolume) + u"\\"; });
  }
  void TearDown() override {
    model().SetLockCheckForTesting([](const std::u16string&) { return false; });
  }
  static MerrowManager& model() { return MerrowManager::GetInstance(); }
  bool Rebuild(const std::string& text) { return model().GetDisksInfo(text.c_str(), text.size()); }
  DiskModelWindows windows_;
};

TEST_F(MerrowManagerTest, TheDocumentSortsIntoTheFourLists) {
  const std::string local = guid(0xD1), usb = guid(0xD2);
  struct Case {
    const char* name;
    std::string document;
    std::vector<std::string> local_volumes, local_lost, external_volumes, external_lost;
  };
  const Case cases[] = {
      {"a RAW volume of 20 GiB on a local disk is a lost region of its extent's size",
       document({disk(local, 11, {extent(2, kMiB, 20 * kGiB, guid(1))})},
                {volume(guid(1), nullptr, "", 20 * kGiB, local, kMiB, 0, false)}),
       {},
       {"Lost Partition 1 6 local 20480"},
       {},
       {}},
      {"free space of 9 MiB is not offered, of exactly 10 MiB it is",
       document({disk(local, 11, {extent(1, 0, 9 * kMiB), extent(1, 9 * kMiB, 10485760)})}, {}),
       {},
       {"Lost Partition 1 6 local 10"},
       {},
       {}},
      {"volumes without a letter: local ones become numbered regions, USB ones keep kind and name",
       document({disk(local, 11, {extent(1, 0, 64 * kMiB), extent(2, 64 * kMiB, 100 * kMiB, guid(1))}),
                 disk(usb, 7, {extent(2, kMiB, 50 * kMiB, guid(2))})},
                {volume(guid(1), nullptr, "DATA", 100 * kMiB, local, 64 * kMiB),
                 volume(guid(2), nullptr, "STICK", 50 * kMiB, usb, kMiB)}),
       {},
       {"Lost Partition 1 6 local 64", "Lost Partition 2 6 local 100"},
       {},
       {":STICK 4 usb 50"}},
      {"lettered volumes, the boot flag over a lock, a lock alone, an empty label",
       document(
           {disk(local, 11, {extent(2, kMiB, 100 * kMiB, guid(1)), extent(2, 101 * kMiB, 30 * kMiB, kLockedVolume)}),
            disk(usb, 7, {extent(2, kMiB, 50 * kMiB, guid(2))})},
           {volume(guid(1), "C", "System", 100 * kMiB, local, kMiB, 0x2),
            volume(kLockedVolume, "D", "", 30 * kMiB, local, 101 * kMiB),
            volume(guid(2), "E", "STICK", 50 * kMiB, usb, kMiB)}),
       {"C:System 5 local 100", "D:Local Disk 1 local 30"},
       {},
       {"E:STICK 4 usb 50"},
       {}},
      {"the boot flag wins over a lock",
       document({disk(local, 11, {extent(2, kMiB, 30 * kMiB, kLockedVolume)})},
                {volume(kLockedVolume, "C", "Win", 30 * kMiB, local, kMiB, 0x2)}),
       {"C:Win 5 local 30"},
       {},
       {},
       {}},
      {"CD and DVD drives give nothing, not even regions",
       document({disk(guid(0xCD), 11, {extent(1, 0, 700 * kMiB)}, 2),
                 disk(guid(0xDD), 11, {extent(2, 0, 4000 * kMiB, guid(3))}, 51)},
                {volume(guid(3), "F", "DVD", 4000 * kMiB, guid(0xDD), 0)}),
       {},
       {},
       {},
       {}},
      {"system, reserved and other extents are passed over; unusable space is a region",
       document({disk(local, 11,
                      {extent(4, kMiB, 100 * kMiB), extent(5, 101 * kMiB, 16 * kMiB), extent(3, 117 * kMiB, 100 * kMiB),
                       extent(32767, 217 * kMiB, 20 * kMiB)})},
                {}),
       {},
       {"Lost Partition 1 6 local 20"},
       {},
       {}},
      {"USB free space is numbered among the external regions",
       document(
           {disk(usb, 7,
                 {extent(1, 0, 20 * kMiB), extent(2, 20 * kMiB, 50 * kMiB, guid(2)), extent(1, 70 * kMiB, 30 * kMiB)})},
           {volume(guid(2), nullptr, "", 50 * kMiB, usb, 20 * kMiB, 0, false)}),
       {},
       {},
       {},
       {"Lost Partition 1 6 usb 20", "Lost Partition 2 6 usb 50", "Lost Partition 3 6 usb 30"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Rebuild(c.document));
    EXPECT_EQ(describe(model().GetLocalVolumes()), c.local_volumes);
    EXPECT_EQ(describe(model().GetLocalLostVolumes()), c.local_lost);
    EXPECT_EQ(describe(model().GetExternalVolumes()), c.external_volumes);
    EXPECT_EQ(describe(model().GetExternalLostVolumes()), c.external_lost);
  }
}

TEST_F(MerrowManagerTest, AVolumeCarriesWhatTheWindowsShow) {
  const std::string d = guid(0xD1);
  ASSERT_TRUE(Rebuild(document({disk(d, 11, {extent(2, 5 * kMiB, 400 * kMiB, guid(1))})},
                               {volume(guid(1), "G", "Фото", 400 * kMiB, d, 5 * kMiB)})));
  const RecoveryItemList volumes = model().GetLocalVolumes();
  ASSERT_EQ(volumes.size(), 1u);
  const RecoveryItemInfo& v = *volumes[0];
  EXPECT_EQ(v.GetName(), u"G:Фото");
  EXPECT_EQ(v.GetDriveLetter(), u"G");
  EXPECT_EQ(v.GetVolumeId(), Utf8ToWide(guid(1)));
  EXPECT_EQ(v.GetVolumePath(), u"\\\\?\\Volume" + Utf8ToWide(guid(1)) + u"\\");
  EXPECT_EQ(v.GetDiskId(), Utf8ToWide(d));
  EXPECT_EQ(v.GetId().size(), 32u);
  EXPECT_EQ(v.GetUsedSize(), static_cast<int64_t>(300 * kMiB));  // size less the free units
  EXPECT_EQ(v.GetDiskOffset(Utf8ToWide(d)), static_cast<int64_t>(5 * kMiB));
  EXPECT_EQ(v.GetDiskOffsetText(Utf8ToWide(d)), u"5242880");
  EXPECT_EQ(v.GetDiskOffsetText(u"{another}"), u"");
  EXPECT_EQ(v.GetTotalSizeText(), u"400.00 MB");
}

TEST_F(MerrowManagerTest, TheMapsTellWhereEachVolumeLies) {
  vq::platform::ScopedTempFolder temp;
  std::ofstream(temp / "a.img") << "a";
  vq::platform::ScopedEnv env;
  env.set("VQ_DEVICE_MAP", ("PhysicalDrive7=" + temp / "a.img").c_str());
  const std::string first = guid(0xD1), second = guid(0xD2);
  // The second disk is listed first; its number comes from its device.
  ASSERT_TRUE(Rebuild(document({disk(second, 11, {extent(2, kMiB, 100 * kMiB, guid(1))}, 7, "\\\\?\\PhysicalDrive7"),
                                disk(first, 11, {extent(1, 0, 20 * kMiB)}, 7, "/nonexistent/disk")},
                               {volume(guid(1), "H", "X", 100 * kMiB, second, kMiB)})));
  const std::map<std::u16string, int> disks = model().GetDiskMap();
  EXPECT_EQ(disks.at(Utf8ToWide(second)), 7);
  EXPECT_EQ(disks.at(Utf8ToWide(first)), -1);  // nothing to read the number from
  const VolumeDiskInfoMap where = model().GetVolumeDiskInfos();
  ASSERT_EQ(where.count(u"H"), 1u);
  ASSERT_EQ(where.at(u"H").size(), 1u);
  EXPECT_EQ(where.at(u"H")[0]->device_number, 7);
  EXPECT_EQ(where.at(u"H")[0]->start, static_cast<int64_t>(kMiB));
  EXPECT_EQ(where.at(u"H")[0]->end, static_cast<int64_t>(101 * kMiB));
  for (const RecoveryItemList& list : {model().GetLocalVolumes(), model().GetLocalLostVolumes()}) {
    for (const auto& item : list)
      EXPECT_EQ(model().FindItemByKey(item->GetId()), item);
  }
  const std::u16string old_id = model().GetLocalVolumes()[0]->GetId();
  ASSERT_TRUE(Rebuild(document({disk(second, 11, {extent(2, kMiB, 100 * kMiB, guid(1))})},
                               {volume(guid(1), "H", "X", 100 * kMiB, second, kMiB)})));
  EXPECT_FALSE(model().FindItemByKey(old_id));  // ids are new on every rebuild
  EXPECT_NE(model().GetLocalVolumes()[0]->GetId(), old_id);
}

TEST_F(MerrowManagerTest, ARebuildKeepsTheQuickItemsAndTellsTheWindows) {
  auto recycle_bin = std::make_shared<RecoveryItemInfo>();
  recycle_bin->SetKind(kRecoveryItemRecycleBin);
  recycle_bin->SetKey(u"recycle_bin");
  model().AddFastItem(recycle_bin);
  windows_.OpenFolderPickers();
  const size_t mark = LogCapture::Mark();
  const std::string d = guid(0xD1);
  ASSERT_TRUE(Rebuild(document({disk(d, 11, {extent(1, 0, 20 * kMiB)})}, {})));
  ASSERT_TRUE(Rebuild(document({disk(d, 11, {extent(1, 0, 30 * kMiB)})}, {})));
  EXPECT_EQ(describe(model().GetLocalLostVolumes()), std::vector<std::string>{"Lost Partition 1 6 local 30"});
  ASSERT_EQ(model().GetFastItems().size(), 1u);
  EXPECT_EQ(model().GetFastItems()[0], recycle_bin);
  EXPECT_EQ(DiskModelWindows::Take(windows_.main(), WM_DISK_INFO_LOADED), 2);
  EXPECT_EQ(DiskModelWindows::Take(windows_.scan_folder(), WM_DISK_INFO_LOADED), 2);
  EXPECT_EQ(DiskModelWindows::Take(windows_.recovery_folder(), WM_DISK_INFO_LOADED), 0);
  EXPECT_TRUE(LogCapture::Has(mark, u"MerrowManager::GetDisksInfo", u"notify scan wnd"));
  EXPECT_TRUE(LogCapture::Has(mark, u"MerrowManager::GetDisksInfo", u"disks info is "));
}

TEST_F(MerrowManagerTest, ADocumentThatIsNoneChangesNothing) {
  const std::string d = guid(0xD1);
  ASSERT_TRUE(Rebuild(document({disk(d, 11, {extent(1, 0, 20 * kMiB)})}, {})));
  DiskModelWindows::Take(windows_.main(), WM_DISK_INFO_LOADED);
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"not JSON", "disks"},
      {"not an object", "[1,2]"},
      {"disks missing", R"({"volumes":[]})"},
      {"volumes not an array", R"({"disks":[],"volumes":{}})"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(Rebuild(c.text));
    EXPECT_EQ(model().GetLocalLostVolumes().size(), 1u);
  }
  EXPECT_EQ(DiskModelWindows::Take(windows_.main(), WM_DISK_INFO_LOADED), 0);
}

TEST_F(MerrowManagerTest, VolumeChangesReachTheWindowsThatExist) {
  using vq::disks::DiskNotification;
  struct Case {
    const char* name;
    std::vector<DiskNotification> batch;
    bool pickers_open;
    int to_main, to_picker;
  };
  const Case cases[] = {
      {"a volume arrived", {{11, 4, "sdb1"}}, false, 1, 0},
      {"several changes: one message each", {{11, 5, "sdb1"}, {11, 5, "sdb2"}, {11, 6, "sdb"}}, true, 1, 1},
      {"no volume event", {{13, 4, "sdb"}, {11, 9, "sdb"}}, true, 0, 0},
      {"nothing", {}, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.pickers_open && !windows_.recovery_folder())
      windows_.OpenFolderPickers();
    const size_t mark = LogCapture::Mark();
    VDSDiskChanged(static_cast<int>(c.batch.size()), c.batch.data());
    EXPECT_EQ(DiskModelWindows::Take(windows_.main(), WM_VDS_CHANGED), c.to_main);
    EXPECT_EQ(DiskModelWindows::Take(windows_.recovery_folder(), WM_VDS_CHANGED), c.to_picker);
    EXPECT_TRUE(
        LogCapture::Has(mark, u"VDSDiskChanged", u"notifyNum is " + Utf8ToWide(std::to_string(c.batch.size()))));
    EXPECT_EQ(LogCapture::Has(mark, u"VDSDiskChanged", u"hit is 1 notify main"), c.to_main == 1);
  }
}

}  // namespace
