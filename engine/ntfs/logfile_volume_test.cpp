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

// The image of a released FILE record whose data lies in `cluster`.
LogRecord released(uint64_t lsn, uint64_t own, uint64_t parent, const std::u16string& name, uint64_t cluster,
                   uint64_t size) {
  RecordBuilder record(own, 0);
  record.standard_information(132223104000000000ull)
      .file_name(parent, name)
      .nonresident(kData, join({encode_run((size + kCluster - 1) / kCluster, static_cast<int64_t>(cluster))}), size, 0,
                   0);
  LogRecord r = chain_start(lsn);
  r.undo_op = log_deallocate_file_record;
  r.undo = record.bytes();
  return r;
}

LogRecord deleted(uint64_t lsn, const IndexEntry& e) {
  LogRecord r = chain_start(lsn);
  r.redo_op = log_delete_index_entry_allocation;
  r.undo_op = log_add_index_entry_allocation;
  r.undo = index_entry_bytes(e);
  return r;
}

// The basic image with a journal of three deletions written over its
// $LogFile: "old projects\gone.bin" and "root gone.bin", whose bytes lie in
// free clusters and whose records were reused, and "impostor.txt", whose
// record holds a live file now.
struct PatchedJournal : JournalImage {
  PatchedJournal() {
    const uint64_t impostor = live_record(*this, u"doc_006.txt");
    EXPECT_NE(impostor, 0u);
    gone.resize(10000);
    for (size_t i = 0; i < gone.size(); ++i)
      gone[i] = static_cast<uint8_t>(i * 7 + 3);
    root_gone.assign(6000, 0x5A);
    write_bytes(fd, free_cluster * kCluster, gone);
    write_bytes(fd, (free_cluster - 2) * kCluster, root_gone);
    JournalBuilder j(4096, 1000);
    const std::vector<LogRecord> records = {
        released(940, 901, 900, u"gone.bin", free_cluster, gone.size()),
        released(945, 902, 5, u"root gone.bin", free_cluster - 2, root_gone.size()),
        deleted(960, {.own = 901, .parent = 900, .name = u"gone.bin", .size = gone.size()}),
        deleted(962, {.own = 902, .parent = 5, .name = u"root gone.bin", .size = root_gone.size()}),
        deleted(965, {.own = impostor, .parent = 5, .name = u"impostor.txt", .size = 2000}),
        deleted(970, {.own = 900, .parent = 5, .name = u"old projects", .flags = kDirectoryFlag}),
    };
    JournalBuilder::Page page{.last_lsn = 1000};
    for (const LogRecord& r : records)
      page.records.push_back(log_record_bytes(r));
    j.page(page);
    EXPECT_LE(j.data().size(), journal.count * kCluster);
    write_bytes(fd, journal.start * kCluster, j.data());
  }
  std::vector<uint8_t> gone, root_gone;
};

std::vector<uint8_t> recovered(FakeHost& host, volume_handle* handle, void* context, const std::string& name) {
  const std::string destination = temp_dir() + "/" + name;
  std::filesystem::remove(destination);
  if (!host.api.recover_item(handle, context, vq::text::from_utf8(destination).c_str()))
    return {};
  std::ifstream in(destination, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(JournalVolume, DeletedItemsOnlyTheJournalDescribesAreListedAndRecovered) {
  PatchedJournal image;
  OpenedImage v(image.path);
  ASSERT_TRUE(v.scan());
  auto files = v.by_path(data_insert_file);
  auto folders = v.by_path(data_insert_folder);
  ASSERT_TRUE(folders.count("old projects"));
  EXPECT_TRUE(folders.at("old projects").deleted);
  struct Case {
    const char* path;
    const std::vector<uint8_t>& content;
  };
  const Case cases[] = {{"old projects\\gone.bin", image.gone}, {"root gone.bin", image.root_gone}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto it = files.find(c.path);
    ASSERT_NE(it, files.end());
    EXPECT_TRUE(it->second.deleted);
    EXPECT_EQ(v.host.api.item_size(it->second.context), c.content.size());
    EXPECT_EQ(recovered(v.host, v.handle, it->second.context, "gone"), c.content);
  }
  // The record the impostor's entry names holds a live file now: the item
  // is listed, but its recovery fails instead of writing that file.
  auto listed = files.find("impostor.txt");
  ASSERT_NE(listed, files.end());
  const std::string other = temp_dir() + "/impostor.txt";
  std::filesystem::remove(other);
  EXPECT_FALSE(v.host.api.recover_item(v.handle, listed->second.context, vq::text::from_utf8(other).c_str()));
}

TEST(JournalVolume, TheDeepScanReadsTheJournalItFinds) {
  PatchedJournal image;
  // Without boot sectors the volume is a raw region, and only the deep
  // scan's records describe it.
  write_bytes(image.fd, 0, std::vector<uint8_t>(512, 0));
  write_bytes(image.fd, std::filesystem::file_size(image.path) - 512, std::vector<uint8_t>(512, 0));
  FakeHost host;
  host.callbacks.waitfor_deep_scan = nullptr;
  host.initialize();
  TestController controller;
  volume_handle* handle = host.api.open_raw(image.fd, 0, std::filesystem::file_size(image.path));
  ASSERT_NE(handle, nullptr);
  ASSERT_TRUE(host.api.start_scan(handle, nullptr, true, &controller, &controller));
  auto files = records_by_path(host, data_insert_file);
  auto it = files.find("root gone.bin");
  ASSERT_NE(it, files.end());
  EXPECT_EQ(it->second.status, directory_status_complete);
  EXPECT_EQ(recovered(host, handle, it->second.context, "deep gone"), image.root_gone);
  host.api.close_volume(handle);
}

}  // namespace
}  // namespace kr::ntfs::testing
