// Recovery, extents and paths of the items of the committed NTFS images.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "engine/ntfs/ntfs_test_support.h"

namespace kr::ntfs::testing {
namespace {

using kr::testing::file_sha256;
using kr::testing::fixture_image;
using kr::testing::fixture_manifest;
using kr::testing::temp_dir;

std::string extents(OpenedImage& v, void* context) { return extents_json(v.host, v.handle, context); }

TEST(NtfsItemData, RecoversEveryManifestFileByteForByte) {
  for (const char* image : {"ntfs/basic", "ntfs/rec4k"}) {
    SCOPED_TRACE(image);
    OpenedImage v(fixture_image(image));
    ASSERT_TRUE(v.scan());
    auto files = v.by_path(data_insert_file);
    std::string out = temp_dir();
    int n = 0;
    for (const auto& e : fixture_manifest(image)) {
      if (e.folder)
        continue;
      SCOPED_TRACE(e.path);
      auto it = files.find(e.path);
      ASSERT_NE(it, files.end());
      std::string destination = out + "/" + std::to_string(n++);
      std::u16string wide = vq::text::from_utf8(destination);
      EXPECT_TRUE(v.host.api.recover_item(v.handle, it->second.context, wide.c_str()));
      EXPECT_EQ(file_sha256(destination), e.sha256);
      if (e.path == "sparse\\holes.bin") {
        // 100 bytes every 32 or 64 KiB: the holes stay holes.
        struct stat st {};
        ASSERT_EQ(::stat(destination.c_str(), &st), 0);
        EXPECT_LT(static_cast<uint64_t>(st.st_blocks) * 512, e.size / 4);
      }
    }
  }
}

TEST(NtfsItemData, SecondRecoveryFailsWithoutTouchingTheFile) {
  OpenedImage v(fixture_image("ntfs/rec4k"));
  ASSERT_TRUE(v.scan());
  auto files = v.by_path(data_insert_file);
  auto it = files.find("data\\file_01.txt");
  ASSERT_NE(it, files.end());
  std::string destination = temp_dir() + "/once.txt";
  std::u16string wide = vq::text::from_utf8(destination);
  ASSERT_TRUE(v.host.api.recover_item(v.handle, it->second.context, wide.c_str()));
  { std::ofstream(destination, std::ios::app) << "mine"; }
  std::string before = file_sha256(destination);
  v.host.clear();
  EXPECT_FALSE(v.host.api.recover_item(v.handle, it->second.context, wide.c_str()));
  EXPECT_EQ(v.host.host_errors(), std::vector<int>{host_error_destination_exists});
  EXPECT_EQ(v.host.notify_codes(), (std::vector<int>{recovery_begin, recovery_complete}));
  EXPECT_EQ(file_sha256(destination), before);
}

TEST(NtfsItemData, ExtentsReproduceTheFile) {
  const std::string image = fixture_image("ntfs/basic");
  OpenedImage v(image);
  ASSERT_TRUE(v.scan());
  auto files = v.by_path(data_insert_file);
  struct Case {
    const char* path;
    bool resident;
  };
  const Case cases[] = {
      {"docs\\doc_002.txt", true},     // 200 bytes in the record
      {"docs\\doc_006.txt", false},    // 40000 bytes in clusters
      {"sparse\\holes.bin", false},    // holes and runs in extension records
      {"links\\original.bin", false},  // forty names
      {"misc\\item_000.dat", true},    // deleted
  };
  auto manifest = fixture_manifest("ntfs/basic");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto it = files.find(c.path);
    ASSERT_NE(it, files.end());
    std::string json = extents(v, it->second.context);
    EXPECT_EQ(json.find("\"s\"") != std::string::npos, c.resident) << json;
    std::string bytes = bytes_of_extents(image, json);
    std::string copy = temp_dir() + "/extent";
    std::ofstream(copy, std::ios::binary) << bytes;
    for (const auto& e : manifest) {
      if (e.path == c.path) {
        EXPECT_EQ(file_sha256(copy), e.sha256);
      }
    }
  }
}

TEST(NtfsItemData, ExtentsBufferProtocolAndItemsWithoutExtents) {
  OpenedImage v(fixture_image("ntfs/basic"));
  ASSERT_TRUE(v.scan());
  auto files = v.by_path(data_insert_file);
  void* doc = files.at("docs\\doc_006.txt").context;
  std::string json = extents(v, doc);
  ASSERT_FALSE(json.empty());
  int n = static_cast<int>(json.size());
  std::string buffer(json.size() + 1, 'x');
  EXPECT_EQ(v.host.api.item_extents_json(v.handle, doc, buffer.data(), static_cast<uint32_t>(n)), 1);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(v.host.api.item_extents_json(v.handle, doc, buffer.data(), static_cast<uint32_t>(n + 1)), 0);
  EXPECT_EQ(buffer.substr(0, json.size()), json);
  // Empty files and compressed data have no extents a reader could use.
  EXPECT_EQ(v.host.api.item_extents_json(v.handle, files.at("docs\\doc_000.txt").context, nullptr, 0), -1);
  EXPECT_EQ(v.host.api.item_extents_json(v.handle, files.at("comp\\compressed.txt").context, nullptr, 0), -1);
}

TEST(NtfsItemData, ItemPathCountProtocol) {
  OpenedImage v(fixture_image("ntfs/basic"));
  ASSERT_TRUE(v.scan());
  void* item = v.by_path(data_insert_file).at("deep\\level1\\level2\\f2_3.txt").context;
  const std::u16string expected = u"C:\\deep\\level1\\level2\\f2_3.txt";
  char16_t buffer[64];
  int needed = v.host.api.item_path(v.handle, item, buffer, 0);
  EXPECT_EQ(needed, static_cast<int>(expected.size() + 1));
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  EXPECT_EQ(v.host.api.item_path(v.handle, item, buffer, needed - 1), needed);
  EXPECT_EQ(buffer[0], u'#');
  EXPECT_EQ(v.host.api.item_path(v.handle, item, buffer, needed), needed);
  EXPECT_EQ(std::u16string(buffer), expected);
}

// Folders whose parents lead back to themselves: the path ends with the
// folders met before the repeat, and without the drive, which only a chain
// that reaches its top may have.
TEST(NtfsItemData, AnItemPathOverACycleEndsWithTheFoldersSoFar) {
  OpenedImage v(fixture_image("ntfs/basic"));
  ASSERT_TRUE(v.scan());
  auto* item = static_cast<tagFileInfo*>(v.by_path(data_insert_file).at("deep\\level1\\level2\\f2_3.txt").context);
  const std::shared_ptr<tagFolderInfo> level2 = item->parent.lock();
  ASSERT_NE(level2, nullptr);
  const std::shared_ptr<tagFolderInfo> level1 = level2->parent.lock();
  ASSERT_NE(level1, nullptr);
  const std::weak_ptr<tagFolderInfo> deep = level1->parent;
  level1->parent = level2;
  const std::u16string expected = u"level1\\level2\\f2_3.txt";
  char16_t buffer[64] = {};
  const int needed = v.host.api.item_path(v.handle, item, buffer, 64);
  level1->parent = deep;
  EXPECT_EQ(needed, static_cast<int>(expected.size() + 1));
  EXPECT_EQ(std::u16string(buffer), expected);
  EXPECT_TRUE(v.host.logged(u"lead back to themselves"));
}

TEST(NtfsItemData, RecycleBinItemsRegainTheirFormerNames) {
  OpenedImage v(fixture_image("ntfs/basic"));
  ASSERT_TRUE(v.scan());
  struct Case {
    const char* former;
    int operation;
  };
  const Case cases[] = {
      {"Users\\alice\\Documents\\notes.txt", data_insert_file},  // newer "$I" layout
      {"docs\\old report.docx", data_insert_file},               // older layout
      {"Projects\\alpha", data_insert_folder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.former);
    bool found = false;
    for (const Record& r : v.host.records)
      if (r.operation == c.operation && r.status == directory_status_deleted && v.path_of(r) == c.former)
        found = true;
    EXPECT_TRUE(found);
  }
  // A recycled folder's files are shown again with it (clones, status 4).
  int clones = 0;
  for (const Record& r : v.host.records)
    if (r.operation == data_insert_file && r.status == directory_status_deleted && r.name == u"budget.txt")
      ++clones;
  EXPECT_EQ(clones, 1);
  // The "$R" record itself answers its former path.
  void* renamed = nullptr;
  for (const Record& r : v.host.records)
    if (r.operation == data_update_file && r.name == u"notes.txt")
      renamed = r.context;
  ASSERT_NE(renamed, nullptr);
  char16_t buffer[128] = {};
  ASSERT_GT(v.host.api.item_path(v.handle, renamed, buffer, 128), 0);
  EXPECT_EQ(std::u16string(buffer), u"C:\\Users\\alice\\Documents\\notes.txt");
}

TEST(NtfsItemData, RecoveryWhileANewScanReplacesTheTree) {
  OpenedImage v(fixture_image("ntfs/rec4k"));
  ASSERT_TRUE(v.scan());
  void* item = v.by_path(data_insert_file).at("data\\file_05.txt").context;
  std::shared_ptr<tagFolderInfo> in_flight = v.handle->root();  // what an in-flight call holds
  ASSERT_TRUE(v.scan());
  std::string destination = temp_dir() + "/kept";
  std::u16string wide = vq::text::from_utf8(destination);
  EXPECT_TRUE(v.host.api.recover_item(v.handle, item, wide.c_str()));
  for (const auto& e : fixture_manifest("ntfs/rec4k")) {
    if (e.path == "data\\file_05.txt") {
      EXPECT_EQ(file_sha256(destination), e.sha256);
    }
  }
}

// A stopped scan hands the handle no tree: its reported items live in the
// scanner's tables, which calls in flight hold while a new scan replaces them.
TEST(NtfsItemData, ItemsOfAStoppedScanOutliveTheNextScanForCallsInFlight) {
  int64_t full_scan_polls = 0;
  {
    OpenedImage whole(fixture_image("ntfs/rec4k"));
    ASSERT_TRUE(whole.scan());
    full_scan_polls = whole.controller.polls;
  }
  OpenedImage v(fixture_image("ntfs/rec4k"));
  v.controller.cancel_after_polls = full_scan_polls * 2 / 3;  // stop late in the record walk
  ASSERT_TRUE(v.scan());
  ASSERT_EQ(v.handle->root(), nullptr);
  const Record* item = nullptr;
  for (const Record& r : v.host.records)
    if (r.operation == data_insert_file && v.host.api.item_size(r.context) > 0)
      item = &r;
  ASSERT_NE(item, nullptr);
  void* context = item->context;
  uint64_t size = v.host.api.item_size(context);
  std::shared_ptr<void> in_flight = v.handle->volume->records_owner();  // what a call holds
  ASSERT_NE(in_flight, nullptr);
  v.controller.cancel_after_polls = -1;
  v.controller.cancelled = false;
  ASSERT_TRUE(v.scan());
  std::string destination = temp_dir() + "/from-stopped-scan";
  std::u16string wide = vq::text::from_utf8(destination);
  EXPECT_TRUE(v.host.api.recover_item(v.handle, context, wide.c_str()));
  std::ifstream in(destination, std::ios::binary | std::ios::ate);
  EXPECT_EQ(static_cast<uint64_t>(in.tellg()), size);
}

}  // namespace
}  // namespace kr::ntfs::testing
