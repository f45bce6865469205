// A hand-built 4 MiB volume: an MFT whose second half is named only by its
// own attribute list, records whose lists name each other, an encrypted
// file, lost and deleted folders, a folder found through its index, and a
// hole longer than any NTFS file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "engine/ntfs/ntfs_recover.h"
#include "engine/ntfs/ntfs_test_support.h"
#include "engine/ntfs/record_builder_test_support.h"
#include "platform/compiler/container_warnings.h"

namespace kr::ntfs::testing {
namespace {

constexpr uint64_t kCluster = 4096;
constexpr uint16_t kDirectory = kRecordInUse | kRecordDirectory;

std::vector<uint8_t> index_root(const std::vector<std::pair<std::u16string, uint64_t>>& entries) {
  std::vector<uint8_t> nodes;
  for (auto& [name, record] : entries) {
    std::vector<uint8_t> e((0x10 + 0x42 + 2 * name.size() + 7) / 8 * 8, 0);
    store_le32(&e[0], static_cast<uint32_t>(record));
    store_le16(&e[8], static_cast<uint16_t>(e.size()));
    store_le16(&e[0x0A], static_cast<uint16_t>(0x42 + 2 * name.size()));
    store_le32(&e[0x10], 5);
    store_le32(&e[0x10 + 0x38], kFileNameDirectory);
    e[0x10 + 0x40] = static_cast<uint8_t>(name.size());
    e[0x10 + 0x41] = 1;
    for (size_t i = 0; i < name.size(); ++i)
      store_le16(&e[0x10 + 0x42 + 2 * i], name[i]);
    nodes.insert(nodes.end(), e.begin(), e.end());
  }
  std::vector<uint8_t> end(0x10, 0);
  store_le16(&end[8], 0x10);
  store_le16(&end[0x0C], 2);
  nodes.insert(nodes.end(), end.begin(), end.end());
  std::vector<uint8_t> v(0x20, 0);
  store_le32(&v[0], kFileName);
  store_le32(&v[4], 1);
  store_le32(&v[8], 4096);
  v[0x0C] = 1;
  store_le32(&v[0x10], 0x10);
  store_le32(&v[0x14], static_cast<uint32_t>(0x10 + nodes.size()));
  store_le32(&v[0x18], static_cast<uint32_t>(0x10 + nodes.size()));
  // GCC 12 at -O3 sees std::vector::insert copy past a bound its capacity check rules out.
  VQ_CONTAINER_WARNINGS_OFF
  v.insert(v.end(), nodes.begin(), nodes.end());
  VQ_CONTAINER_WARNINGS_ON
  return v;
}

std::vector<uint8_t> text(const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s)); }

// Record n of the MFT lies in clusters 4..7 (records 0-15) or 100..107
// (records 16-47).
uint64_t record_offset(uint64_t n) { return (n < 16 ? 4 * kCluster : 100 * kCluster - 16 * 1024) + n * 1024; }

std::string build_volume() {
  std::vector<uint8_t> image(1024 * kCluster, 0);
  uint8_t* boot = image.data();
  std::memcpy(boot + 3, "NTFS    ", 8);
  store_le16(boot + 0x0B, 512);
  boot[0x0D] = 8;
  store_le64(boot + 0x28, 8192);
  store_le64(boot + 0x30, 4);
  boot[0x40] = 0xF6;  // 1024-byte records
  boot[0x44] = 1;
  store_le16(boot + 510, 0xAA55);
  auto put = [&](uint64_t n, const RecordBuilder& b) {
    std::vector<uint8_t> bytes = b.bytes();
    std::memcpy(&image[record_offset(n)], bytes.data(), bytes.size());
  };
  RecordBuilder mft(0);
  mft.standard_information(100)
      .attribute_list({{kStandardInformation, 0, 0}, {kFileName, 0, 2}, {kData, 0, 3}, {kData, 15, 0, 4}})
      .file_name(5, u"$MFT")
      .nonresident(kData, join({encode_run(4, 4)}), 48 * 1024, 0, 3);
  put(0, mft);
  RecordBuilder mft_rest(15, kRecordInUse, 0);
  mft_rest.nonresident(kData, join({encode_run(8, 100)}), 0, 4, 11);
  put(15, mft_rest);
  RecordBuilder root(5, kDirectory);
  root.standard_information(100).file_name(5, u".").resident(kIndexRoot, index_root({{u"cyc1", 23}, {u"dir", 20}}),
                                                             u"$I30");
  put(5, root);

  put(16, RecordBuilder(16).standard_information(100).file_name(5, u"far.txt").resident(kData, text("hello far")));
  put(17, RecordBuilder(17).standard_information(100).file_name(5, u"loop-a").attribute_list({{kData, 18, 0}}));
  put(18, RecordBuilder(18, kRecordInUse, 0, 17).attribute_list({{kData, 17, 0}}));
  put(19, RecordBuilder(19)
              .standard_information(100)
              .file_name(5, u"secret.bin")
              .nonresident(kData, join({encode_run(1, 200)}), 100, 0, 0, kAttributeEncrypted));
  std::fill(&image[200 * kCluster], &image[201 * kCluster], 0xEE);
  put(20, RecordBuilder(20, kDirectory)
              .standard_information(100)
              .file_name(5, u"dir", 1, kFileNameDirectory)
              .resident(kIndexRoot, index_root({{u"sub", 21}}), u"$I30"));
  put(21, RecordBuilder(21, kDirectory).standard_information(100).file_name(20, u"sub", 1, kFileNameDirectory));
  put(22, RecordBuilder(22).standard_information(100).file_name(21, u"deepest.txt").resident(kData, text("x")));
  put(23, RecordBuilder(23, kDirectory)
              .standard_information(100)
              .file_name(5, u"cyc1", 1, kFileNameDirectory)
              .attribute_list({{kIndexRoot, 24, 0}}));
  put(24, RecordBuilder(24, kDirectory, 0, 23).attribute_list({{kIndexRoot, 23, 0}}));
  put(25, RecordBuilder(25, kRecordDirectory).standard_information(100).file_name(5, u"gone"));
  put(26, RecordBuilder(26).standard_information(100).file_name(25, u"inside.txt").resident(kData, text("in")));
  put(27, RecordBuilder(27, kDirectory).standard_information(100).file_name(99, u"orphan"));
  put(28, RecordBuilder(28).standard_information(100).file_name(27, u"lost.txt").resident(kData, text("lost")));
  put(29, RecordBuilder(29, kDirectory).standard_information(100).file_name(5, u"."));
  put(30, RecordBuilder(30, kDirectory).standard_information(100).file_name(11, u"sysdir"));
  put(31, RecordBuilder(31).standard_information(100).file_name(30, u"hidden.txt").resident(kData, text("h")));
  // One cluster of data, then a hole of 2^40 clusters: 2^52 + 4096 bytes.
  put(32, RecordBuilder(32)
              .standard_information(100)
              .file_name(5, u"huge_hole.bin")
              .nonresident(kData, join({encode_run(1, 300), encode_run(uint64_t{1} << 40, 0, true)}),
                           (uint64_t{1} << 52) + kCluster, 0, uint64_t{1} << 40));
  std::fill(&image[300 * kCluster], &image[301 * kCluster], 0x5A);

  std::string path = kr::testing::temp_dir() + "/handmade.img";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  return path;
}

TEST(NtfsVolume, TheMftsOwnAttributeListIsFollowed) {
  OpenedImage v(build_volume());
  ASSERT_NE(v.handle, nullptr);
  ASSERT_TRUE(v.scan());
  auto files = v.by_path(data_insert_file);
  ASSERT_TRUE(files.count("far.txt"));
  std::string destination = kr::testing::temp_dir() + "/far";
  std::u16string wide = vq::text::from_utf8(destination);
  EXPECT_TRUE(v.host.api.recover_item(v.handle, files.at("far.txt").context, wide.c_str()));
  std::ifstream in(destination);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "hello far");
  EXPECT_TRUE(files.count("dir\\sub\\deepest.txt"));
}

TEST(NtfsVolume, TreeRules) {
  OpenedImage v(build_volume());
  ASSERT_TRUE(v.scan());
  auto files = v.by_path(data_insert_file);
  auto folders = v.by_path(data_insert_folder);
  ASSERT_TRUE(folders.count("gone"));
  EXPECT_TRUE(folders.at("gone").deleted);
  ASSERT_TRUE(files.count("gone\\inside.txt"));
  EXPECT_TRUE(files.at("gone\\inside.txt").deleted);  // in use, but inside a deleted folder
  ASSERT_TRUE(folders.count("orphan"));
  EXPECT_EQ(folders.at("orphan").status, directory_status_path_lost);
  ASSERT_TRUE(files.count("orphan\\lost.txt"));
  EXPECT_EQ(files.at("orphan\\lost.txt").status, directory_status_path_lost);
  EXPECT_FALSE(folders.count("."));
  EXPECT_FALSE(folders.count("sysdir"));
  for (auto& [path, r] : files)
    EXPECT_EQ(path.find("hidden.txt"), std::string::npos);
}

TEST(NtfsVolume, EncryptedDataIsNotWrittenAsTheFile) {
  OpenedImage v(build_volume());
  ASSERT_TRUE(v.scan());
  auto files = v.by_path(data_insert_file);
  ASSERT_TRUE(files.count("secret.bin"));
  std::string destination = kr::testing::temp_dir() + "/secret";
  std::u16string wide = vq::text::from_utf8(destination);
  v.host.clear();
  EXPECT_FALSE(v.host.api.recover_item(v.handle, files.at("secret.bin").context, wide.c_str()));
  struct stat st;
  EXPECT_NE(::stat(destination.c_str(), &st), 0);
  ASSERT_EQ(v.host.events.size(), 2u);
  EXPECT_EQ(v.host.events[1].code, recovery_complete);
  EXPECT_EQ(v.host.events[1].value, static_cast<float>(EACCES));
  EXPECT_EQ(v.host.api.item_extents_json(v.handle, files.at("secret.bin").context, nullptr, 0), -1);
}

// A size no NTFS file can have: listed, and its recovery writes what the
// volume holds of it (the hole as a hole), nothing beyond the volume's size,
// and fails, keeping what it wrote under the partial name.
TEST(NtfsVolume, AHoleLongerThanAnyNtfsFileIsDamaged) {
  OpenedImage v(build_volume());
  ASSERT_TRUE(v.scan());
  auto files = v.by_path(data_insert_file);
  ASSERT_TRUE(files.count("huge_hole.bin"));
  void* context = files.at("huge_hole.bin").context;
  EXPECT_EQ(v.host.api.item_size(context), (uint64_t{1} << 52) + kCluster);
  std::string destination = kr::testing::temp_dir() + "/huge";
  EXPECT_FALSE(v.host.api.recover_item(v.handle, context, vq::text::from_utf8(destination).c_str()));
  struct stat st {};
  EXPECT_NE(::stat(destination.c_str(), &st), 0);
  destination += ".partial";
  ASSERT_EQ(::stat(destination.c_str(), &st), 0);
  EXPECT_EQ(static_cast<uint64_t>(st.st_size), 1024 * kCluster);  // the volume's size
  EXPECT_LT(static_cast<uint64_t>(st.st_blocks) * 512, 64 * 1024u);
  std::ifstream in(destination, std::ios::binary);
  std::string head(kCluster, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  EXPECT_EQ(head, std::string(kCluster, '\x5A'));
}

TEST(NtfsVolume, AttributeListsThatNameEachOtherEnd) {
  OpenedImage v(build_volume());
  ASSERT_TRUE(v.scan());
  auto* volume = dynamic_cast<ntfs_recover*>(v.handle->volume.get());
  ASSERT_NE(volume, nullptr);
  write_buffer_info buffer(16);
  EXPECT_EQ(volume->read_record_data(volume->scan_fd(), 17, append_sink, &buffer, 0, nullptr, nullptr), 0u);
  EXPECT_EQ(volume->find_in_directory(23, u"anything"), 0u);

  OpenedImage folder_scan(build_volume());
  EXPECT_FALSE(folder_scan.scan(u"C:\\cyc1\\anything"));
  EXPECT_EQ(folder_scan.host.host_errors(), std::vector<int>{host_error_path_not_found});
}

TEST(NtfsVolume, FolderScanThroughTheIndexRoot) {
  OpenedImage v(build_volume());
  ASSERT_TRUE(v.scan(u"C:\\DIR\\sub"));
  auto files = v.by_path(data_insert_file);
  EXPECT_TRUE(files.count("DIR\\sub\\deepest.txt"));
  EXPECT_FALSE(files.count("far.txt"));
}

TEST(NtfsVolume, VerifyRoot) {
  OpenedImage v(build_volume());
  ASSERT_NE(v.handle, nullptr);
  EXPECT_TRUE(v.handle->volume->verify_root(512));
  EXPECT_FALSE(v.handle->volume->verify_root(4096));
}

}  // namespace
}  // namespace kr::ntfs::testing
