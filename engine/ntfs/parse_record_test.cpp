// One record at a time into the collector: aggregation across records.

#include <gtest/gtest.h>

#include "engine/ntfs/file_node_info.h"
#include "engine/ntfs/parse_record.h"
#include "engine/ntfs/record_builder_test_support.h"
#include "engine/testing/fake_host.h"

namespace kr::ntfs::testing {
namespace {

using kr::testing::FakeHost;

class Collecting : public ::testing::Test {
 protected:
  void SetUp() override {
    host.initialize();
    root = register_root(collector);
    context.collector = &collector;
    context.io.geometry.cluster_bytes = 4096;
    context.io.geometry.total_clusters = 1000;
  }

  void parse(const RecordBuilder& b) {
    std::vector<uint8_t> bytes = b.bytes();
    parse_file_record(bytes, nullptr, nullptr, context);
  }

  std::vector<std::u16string> file_names() const {
    std::vector<std::u16string> out;
    for (auto& r : host.records_with(data_insert_file))
      out.push_back(r.name);
    return out;
  }

  std::vector<std::pair<uint64_t, uint64_t>> runs_of(const std::u16string& name) const {
    std::vector<std::pair<uint64_t, uint64_t>> out;
    for (auto& r : host.records_with(data_insert_file))
      if (r.name == name)
        for (const run& x : static_cast<tagFileInfo*>(r.context)->runs)
          out.emplace_back(x.start, x.count);
    return out;
  }

  FakeHost host;
  std::shared_ptr<ntfs_root_folder> root;
  file_node_info collector{true};
  parse_context context;
};

TEST_F(Collecting, DataPiecesFromSeveralRecordsJoinInVcnOrder) {
  // The extension record comes first in the MFT; its piece starts at VCN 2.
  RecordBuilder extension(30, kRecordInUse, 0, 40);
  extension.file_name(5, u"late.txt").nonresident(kData, join({encode_run(2, 500)}), 0, 2, 3);
  parse(extension);
  EXPECT_TRUE(file_names().empty());
  RecordBuilder base(40, kRecordInUse, 1);
  base.standard_information(7)
      .attribute_list({{kFileName, 30, 0}, {kData, 40, 2}, {kData, 30, 1, 2}})
      .nonresident(kData, join({encode_run(2, 100)}), 4 * 4096, 0, 1);
  parse(base);
  EXPECT_EQ(file_names(), std::vector<std::u16string>{u"late.txt"});
  EXPECT_EQ(runs_of(u"late.txt"), (std::vector<std::pair<uint64_t, uint64_t>>{{100, 2}, {500, 2}}));
}

TEST_F(Collecting, AnItemWaitsUntilItsDataIsCovered) {
  RecordBuilder base(40, kRecordInUse, 1);
  base.standard_information(7)
      .attribute_list({{kFileName, 40, 1}, {kData, 40, 2}, {kData, 41, 0, 2}})
      .file_name(5, u"split.bin")
      .nonresident(kData, join({encode_run(2, 100)}), 4 * 4096, 0, 1);
  parse(base);
  EXPECT_TRUE(file_names().empty());
  RecordBuilder extension(41, kRecordInUse, 0, 40);
  extension.nonresident(kData, join({encode_run(2, 300)}), 0, 2, 3);
  parse(extension);
  EXPECT_EQ(runs_of(u"split.bin"), (std::vector<std::pair<uint64_t, uint64_t>>{{100, 2}, {300, 2}}));
}

TEST_F(Collecting, ThreeLinksAreReportedOnceAllNamesArrived) {
  RecordBuilder base(40, kRecordInUse, 3);
  base.standard_information(7)
      .attribute_list({{kFileName, 40, 1}, {kFileName, 41, 0}, {kFileName, 41, 1}})
      .file_name(5, u"one.txt")
      .resident(kData, {1, 2, 3});
  parse(base);
  EXPECT_TRUE(file_names().empty());
  RecordBuilder extension(41, kRecordInUse, 0, 40);
  extension.file_name(5, u"two.txt").file_name(5, u"three.txt");
  parse(extension);
  EXPECT_EQ(file_names(), (std::vector<std::u16string>{u"one.txt", u"two.txt", u"three.txt"}));
}

TEST_F(Collecting, IncompleteItemsAreReportedAtTheEnd) {
  // A file of size 0 and one whose parent never comes.
  parse(RecordBuilder(40).standard_information(7).file_name(5, u"empty.txt"));
  parse(RecordBuilder(41).standard_information(7).file_name(77, u"stray.txt").resident(kData, {1}));
  EXPECT_TRUE(file_names().empty());
  std::shared_ptr<tagFolderInfo> out;
  collector.resolve_pending();
  collector.finish(&out);
  EXPECT_EQ(out, root);
  auto files = host.records_with(data_insert_file);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].name, u"empty.txt");
  EXPECT_EQ(files[0].status, 0);
  EXPECT_EQ(files[1].name, u"stray.txt");
  EXPECT_EQ(files[1].status, directory_status_path_lost);
}

TEST_F(Collecting, TornRecordsKeepOnlyTheirIntactStrides) {
  RecordBuilder b(40);
  b.standard_information(7).file_name(5, u"torn.txt").resident(kData, std::vector<uint8_t>(600, 9));
  std::vector<uint8_t> bytes = b.bytes();
  bytes[1023] ^= 0xFF;  // the second stride was written at another time
  std::shared_ptr<tagNtfsFileInfoEx> file;
  context.collector = nullptr;
  EXPECT_EQ(parse_file_record(bytes, &file, nullptr, context), 40u);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(*file->name, u"torn.txt");
  EXPECT_EQ(file->size, 0u);  // the value reaches into the torn stride
}

}  // namespace
}  // namespace kr::ntfs::testing
