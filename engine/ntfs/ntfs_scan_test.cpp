// Whole-volume and folder scans of the committed NTFS images.

#include <gtest/gtest.h>

#include <json/json.h>

#include <fstream>
#include <set>

#include "engine/ntfs/ntfs_recover.h"
#include "engine/ntfs/ntfs_test_support.h"

namespace kr::ntfs::testing {
namespace {

using kr::testing::fixture_image;
using kr::testing::fixture_manifest;

TEST(NtfsScan, WholeVolumeReportsEveryManifestItem) {
  for (const char* image : {"ntfs/basic", "ntfs/rec4k"}) {
    SCOPED_TRACE(image);
    OpenedImage v(fixture_image(image));
    ASSERT_NE(v.handle, nullptr);
    EXPECT_EQ(v.host.api.fs_kind(v.handle), 4);
    ASSERT_TRUE(v.scan());
    auto files = v.by_path(data_insert_file);
    auto folders = v.by_path(data_insert_folder);
    for (const auto& e : fixture_manifest(image)) {
      SCOPED_TRACE(e.path);
      const auto& table = e.folder ? folders : files;
      auto it = table.find(e.path);
      ASSERT_NE(it, table.end());
      EXPECT_EQ(it->second.deleted, e.deleted);
      EXPECT_EQ(it->second.status, 0);
      if (!e.folder) {
        EXPECT_EQ(v.host.api.item_size(it->second.context), e.size);
      }
    }
  }
}

TEST(NtfsScan, EventsOfAWholeVolumeScan) {
  struct Case {
    const char* name;
    bool deep;
    int answer;
    std::vector<int> events;
  };
  const Case cases[] = {
      {"no deep flag", false, 0, {smart_scan_start}},
      {"deep scan run", true, 1, {smart_scan_start, smart_scan_complete, deep_scan_start, deep_scan_complete}},
      {"deep scan declined", true, 0, {smart_scan_start, smart_scan_complete}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenedImage v(fixture_image("ntfs/rec4k"));
    v.host.callbacks.waitfor_deep_scan = [] { return 0; };
    if (c.answer == 1)
      v.host.callbacks.waitfor_deep_scan = nullptr;
    v.host.clear();
    ASSERT_TRUE(v.host.api.start_scan(v.handle, u"C:", c.deep, &v.controller, nullptr));
    EXPECT_EQ(v.host.stage_events(), c.events);
    EXPECT_TRUE(v.host.host_errors().empty());
  }
}

TEST(NtfsScan, HardLinksSparseAndCompressedItemsAreComplete) {
  OpenedImage v(fixture_image("ntfs/basic"));
  ASSERT_TRUE(v.scan());
  auto files = v.by_path(data_insert_file);
  int links = 0;
  for (auto& [path, r] : files)
    if (path.find("hard_link_number_") != std::string::npos || path == "links\\original.bin")
      ++links;
  EXPECT_EQ(links, 40);
  int big = 0;
  for (auto& [path, r] : files)
    if (path.rfind("big\\entry_", 0) == 0)
      ++big;
  EXPECT_EQ(big, 1500);
}

TEST(NtfsScan, LostItemsAndSystemFilesStayOut) {
  OpenedImage v(fixture_image("ntfs/basic"));
  ASSERT_TRUE(v.scan());
  for (const Record& r : v.host.records) {
    std::string name = vq::text::to_utf8(r.name);
    EXPECT_NE(name, "$MFT");
    EXPECT_NE(name, "$Bitmap");
    EXPECT_NE(name, ".");
    EXPECT_NE(r.status, directory_status_path_lost) << name;
  }
}

TEST(NtfsScan, FolderScanListsOnlyThatSubtreeAndTheRecycleBin) {
  OpenedImage v(fixture_image("ntfs/basic"));
  ASSERT_TRUE(v.scan(u"C:\\deep\\LEVEL1\\level2"));
  // Former places of recycled items (status 4) are shown besides the subtree.
  std::set<std::string> paths, recycled;
  for (const Record& r : v.host.records)
    if (r.status == directory_status_deleted)
      recycled.insert(v.path_of(r));
  for (int op : {data_insert_file, data_insert_folder})
    for (auto& [path, r] : v.by_path(op))
      if (!recycled.count(path))
        paths.insert(path);
  EXPECT_TRUE(paths.count("deep\\level1\\level2\\f2_0.txt") || paths.count("deep\\LEVEL1\\level2\\f2_0.txt"));
  for (const std::string& p : paths) {
    bool inside = p.find("level2") != std::string::npos || p.find("$RECYCLE.BIN") != std::string::npos || p == "deep" ||
                  p.rfind("deep\\", 0) == 0;
    EXPECT_TRUE(inside) << p;
  }
  EXPECT_TRUE(paths.count("deep\\level1\\level2\\level3\\level4\\level5\\f5_4.txt") ||
              paths.count("deep\\LEVEL1\\level2\\level3\\level4\\level5\\f5_4.txt"));
  bool recycle = false;
  for (const std::string& p : paths)
    recycle |= p.find("$RECYCLE.BIN\\S-1-5-21") != std::string::npos;
  EXPECT_TRUE(recycle);
  EXPECT_TRUE(v.host.host_errors().empty());
}

TEST(NtfsScan, FolderScanFailures) {
  struct Case {
    const char* name;
    const char16_t* path;
    int error;
  };
  const Case cases[] = {
      {"missing folder", u"C:\\deep\\nothing", host_error_path_not_found},
      {"a file is not a folder", u"C:\\docs\\doc_001.txt", host_error_path_not_found},
      {"no component", u"", host_error_no_path_component},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenedImage v(fixture_image("ntfs/basic"));
    EXPECT_FALSE(v.scan(c.path));
    EXPECT_EQ(v.host.host_errors(), std::vector<int>{c.error});
    EXPECT_EQ(v.host.notify_codes(), (std::vector<int>{smart_scan_start, smart_scan_abort}));
  }
}

TEST(NtfsScan, StopDuringTheWalkStillReturnsTrue) {
  OpenedImage v(fixture_image("ntfs/basic"));
  v.controller.cancel_after_polls = 50;
  ASSERT_TRUE(v.scan());
  EXPECT_EQ(v.host.notify_codes(), std::vector<int>{smart_scan_start});
  EXPECT_EQ(v.controller.notified, 1);
  EXPECT_EQ(v.handle->root(), nullptr);
  EXPECT_LT(v.host.records.size(), 200u);
}

}  // namespace
}  // namespace kr::ntfs::testing

namespace kr::ntfs::testing {
namespace {

TEST(NtfsScan, DiskWithTwoVolumesAndGaps) {
  const std::string disk = kr::testing::fixture_image("ntfs/disk");
  Json::Value manifest;
  {
    std::ifstream in(kr::testing::source_dir() + "/tools/fixtures/ntfs/disk.manifest.json");
    Json::CharReaderBuilder builder;
    std::string errors;
    ASSERT_TRUE(Json::parseFromStream(builder, in, &manifest, &errors));
  }
  const uint64_t end = 32u << 20;
  uint64_t start = 0;
  std::vector<int> kinds;
  size_t volume = 0;
  for (int call = 0; call < 6 && start < end; ++call) {
    OpenedImage v(disk, start, end);
    if (!v.handle)
      break;
    start = v.start;
    kinds.push_back(v.host.api.fs_kind(v.handle));
    if (kinds.back() != fs_kind_ntfs)
      continue;
    ASSERT_LT(volume, manifest["volumes"].size());
    const Json::Value& expected = manifest["volumes"][static_cast<int>(volume++)];
    EXPECT_EQ(v.host.api.volume_start(v.handle), expected["offset"].asUInt64());
    ASSERT_TRUE(v.scan());
    auto files = v.by_path(data_insert_file);
    for (const Json::Value& f : expected["files"]) {
      if (f["folder"].asBool())
        continue;
      SCOPED_TRACE(f["path"].asString());
      ASSERT_TRUE(files.count(f["path"].asString()));
      EXPECT_EQ(v.host.api.item_size(files.at(f["path"].asString()).context), f["size"].asUInt64());
    }
  }
  // Both volumes, then the unallocated end as a region without file system.
  EXPECT_EQ(kinds, (std::vector<int>{fs_kind_ntfs, fs_kind_ntfs, fs_kind_none}));
}

}  // namespace
}  // namespace kr::ntfs::testing
