// The journal on a real volume: a hand-built journal written over the
// $LogFile clusters of a fixture image, read by a whole-volume scan.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/ntfs/logfile_builder_test_support.h"
#include "engine/ntfs/ntfs_file_data.h"
#include "engine/ntfs/ntfs_test_support.h"
#include "engine/ntfs/parse_record.h"
#include "engine/ntfs/record_builder_test_support.h"

namespace kr::ntfs::testing {
namespace {

using kr::testing::fixture_image;
using kr::testing::temp_dir;

constexpr uint64_t kCluster = 4096;

std::vector<uint8_t> read_bytes(int fd, uint64_t offset, size_t count) {
  std::vector<uint8_t> out(count, 0);
  EXPECT_EQ(::pread(fd, out.data(), count, static_cast<off_t>(offset)), static_cast<ssize_t>(count));
  return out;
}

void write_bytes(int fd, uint64_t offset, const std::vector<uint8_t>& bytes) {
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)), static_cast<ssize_t>(bytes.size()));
}

// A copy of the basic image, with where its $LogFile and some free clusters
// lie.
struct JournalImage {
  JournalImage() {
    path = temp_dir() + "/journal.img";
    std::filesystem::copy_file(fixture_image("ntfs/basic"), path, std::filesystem::copy_options::overwrite_existing);
    fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    const std::vector<uint8_t> boot = read_bytes(fd, 0, 512);
    mft = load_le64(&boot[0x30]) * kCluster;
    const uint64_t clusters = load_le64(&boot[0x28]) * 512 / kCluster;
    std::vector<uint8_t> record = read_bytes(fd, mft + kLogFileRecord * 1024, 1024);
    parse_context context;
    context.io.fd = fd;
    context.io.geometry.cluster_bytes = kCluster;
    context.io.geometry.total_clusters = clusters;
    std::shared_ptr<tagNtfsFileInfoEx> logfile;
    parse_file_record(record, &logfile, nullptr, context);
    EXPECT_TRUE(logfile && !logfile->runs.empty());
    if (logfile && !logfile->runs.empty())
      journal = logfile->runs[0];
    // Zero clusters near the end, below the backup boot sector, are free.
    for (uint64_t c = clusters - 2; c > clusters / 2 && free_cluster == 0; --c) {
      if (read_bytes(fd, c * kCluster, 3 * kCluster) == std::vector<uint8_t>(3 * kCluster, 0))
        free_cluster = c;
    }
    EXPECT_NE(free_cluster, 0u);
  }
  ~JournalImage() { ::close(fd); }

  std::string path;
  int fd = -1;
  uint64_t mft = 0;
  run journal;
  uint64_t free_cluster = 0;
};

// The record number of a live file.
uint64_t live_record(const JournalImage& image, const std::u16string& name) {
  for (uint64_t n = 16; n < 4096; ++n) {
    std::vector<uint8_t> record = read_bytes(image.fd, image.mft + n * 1024, 1024);
    std::shared_ptr<tagNtfsFileInfoEx> file;
    parse_context context;
    context.io.geometry.cluster_bytes = kCluster;
    context.io.geometry.total_clusters = 16384;
    if (parse_file_record(record, &file, nullptr, context) && file && file->name && *file->name == name &&
        !file->deleted)
      return n;
  }
  return 0;
}

LogRecord chain_start(uint64_t lsn) { return {.lsn = lsn}; }

TEST(JournalVolume, DeletedItemsOnlyTheJournalDescribesAreListedAndRecovered) {
  JournalImage image;
  ASSERT_NE(image.journal.count, 0u);
  const uint64_t impostor = live_record(image, u"doc_006.txt");
  ASSERT_NE(impostor, 0u);
  // The deleted file's bytes in free clusters, its FILE record long reused.
  std::vector<uint8_t> content(10000);
  for (size_t i = 0; i < content.size(); ++i)
    content[i] = static_cast<uint8_t>(i * 7 + 3);
  write_bytes(image.fd, image.free_cluster * kCluster, content);
  RecordBuilder released(901, 0);
  released.standard_information(132223104000000000ull)
      .file_name(900, u"gone.bin")
      .nonresident(kData, join({encode_run(3, static_cast<int64_t>(image.free_cluster))}), content.size(), 0, 0);
  LogRecord image_record = chain_start(950);
  image_record.undo_op = log_deallocate_file_record;
  image_record.undo = released.bytes();
  auto deleted = [](uint64_t lsn, const IndexEntry& e) {
    LogRecord r = chain_start(lsn);
    r.redo_op = log_delete_index_entry_allocation;
    r.undo_op = log_add_index_entry_allocation;
    r.undo = index_entry_bytes(e);
    return r;
  };
  JournalBuilder j(4096, 1000);
  j.page({.records = {log_record_bytes(image_record),
                      log_record_bytes(deleted(960, {.own = 901, .parent = 900, .name = u"gone.bin", .size = 10000})),
                      log_record_bytes(deleted(965, {.own = impostor, .parent = 5, .name = u"impostor.txt",
                                                     .size = 2000})),
                      log_record_bytes(deleted(970, {.own = 900, .parent = 5, .name = u"old projects",
                                                     .flags = kDirectoryFlag}))},
          .last_lsn = 1000});
  ASSERT_LE(j.data().size(), image.journal.count * kCluster);
  write_bytes(image.fd, image.journal.start * kCluster, j.data());

  OpenedImage v(image.path);
  ASSERT_TRUE(v.scan());
  auto files = v.by_path(data_insert_file);
  auto folders = v.by_path(data_insert_folder);
  ASSERT_TRUE(folders.count("old projects"));
  EXPECT_TRUE(folders.at("old projects").deleted);
  auto gone = files.find("old projects\\gone.bin");
  ASSERT_NE(gone, files.end());
  EXPECT_TRUE(gone->second.deleted);
  EXPECT_EQ(v.host.api.item_size(gone->second.context), content.size());
  const std::string destination = temp_dir() + "/gone.bin";
  std::filesystem::remove(destination);
  ASSERT_TRUE(v.host.api.recover_item(v.handle, gone->second.context, vq::text::from_utf8(destination).c_str()));
  std::ifstream in(destination, std::ios::binary);
  EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), content);

  // The record the impostor's entry names holds a live file now: the item
  // is listed, but its recovery fails instead of writing that file.
  auto listed = files.find("impostor.txt");
  ASSERT_NE(listed, files.end());
  const std::string other = temp_dir() + "/impostor.txt";
  std::filesystem::remove(other);
  EXPECT_FALSE(v.host.api.recover_item(v.handle, listed->second.context, vq::text::from_utf8(other).c_str()));
}

}  // namespace
}  // namespace kr::ntfs::testing
