// Scans and recoveries of exFAT images made by mkfs.exfat and written through
// exfat-fuse (tools/fixtures/exfat), checked against their manifests.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "engine/core/le.h"
#include "engine/core/volume_handle.h"

#include "engine/exfat/exfat_test_support.h"
#include "engine/testing/fixtures.h"
#include "platform/text/utf.h"

namespace kr::testing {
namespace {

std::u16string wide(const std::string& s) { return vq::text::from_utf8(s); }

bool in_recycle_bin(const ManifestEntry& e) { return e.path.rfind("$RECYCLE.BIN\\", 0) == 0; }

std::u16string last_component(const std::string& path) {
  std::u16string w = wide(path);
  size_t slash = w.rfind(u'\\');
  return slash == std::u16string::npos ? w : w.substr(slash + 1);
}

// Every file of a fixture's manifest is reported, deleted or not as it
// says, and recovered byte for byte.
void expect_manifest_recovered(ExfatVolume& volume, const std::string& fixture) {
  auto files = volume.files();
  for (const ManifestEntry& e : fixture_manifest(fixture)) {
    SCOPED_TRACE(e.path);
    ASSERT_TRUE(files.count(u"C:\\" + wide(e.path)));
    EXPECT_EQ(files.at(u"C:\\" + wide(e.path)).deleted, e.deleted);
    EXPECT_EQ(file_sha256(volume.recover(files.at(u"C:\\" + wide(e.path)).context, e.path)), e.sha256);
  }
}

TEST(ExfatScan, WholeVolumeReportsEveryItemOfTheManifest) {
  ExfatVolume volume(fixture_image("exfat/basic"));
  ASSERT_TRUE(volume.opened());
  EXPECT_EQ(volume.host.api.fs_kind(volume.handle), fs_kind_exfat);
  ASSERT_TRUE(volume.scan(u"C:\\"));
  EXPECT_EQ(volume.host.notify_codes(), (std::vector<int>{smart_scan_start, smart_scan_complete}));
  EXPECT_TRUE(volume.host.host_errors().empty());
  auto files = volume.files();
  auto folders = volume.folders();
  for (const ManifestEntry& e : fixture_manifest("exfat/basic")) {
    SCOPED_TRACE(e.path);
    if (e.folder) {
      ASSERT_TRUE(folders.count(last_component(e.path)));
      EXPECT_EQ(folders[last_component(e.path)].deleted, e.deleted);
      EXPECT_EQ(folders[last_component(e.path)].attributes & 0x10, 0x10u);
      continue;
    }
    if (in_recycle_bin(e))
      continue;  // renamed by the recycle-bin pass, below
    auto it = files.find(u"C:\\" + wide(e.path));
    ASSERT_NE(it, files.end());
    EXPECT_EQ(it->second.name, last_component(e.path));
    EXPECT_EQ(it->second.deleted, e.deleted);
    EXPECT_EQ(volume.host.api.item_size(it->second.context), e.size);
    EXPECT_FALSE(it->second.modify_time.empty());
  }
  // The "$R" file is shown at its former place under its former name.
  auto recycled = files.find(u"C:\\Users\\me\\notes.txt");
  ASSERT_NE(recycled, files.end());
  EXPECT_EQ(volume.host.api.item_size(recycled->second.context), 777u);
}

TEST(ExfatRecover, LiveAndDeletedFilesComeBackByteIdentical) {
  ExfatVolume volume(fixture_image("exfat/basic"));
  ASSERT_TRUE(volume.scan(u"C:\\"));
  auto files = volume.files();
  int index = 0;
  for (const ManifestEntry& e : fixture_manifest("exfat/basic")) {
    if (e.folder || in_recycle_bin(e))
      continue;
    SCOPED_TRACE(e.path);
    auto it = files.find(u"C:\\" + wide(e.path));
    ASSERT_NE(it, files.end());
    std::string out = volume.recover(it->second.context, "file" + std::to_string(index++));
    ASSERT_FALSE(out.empty());
    if (e.size == 0) {
      std::ifstream in(out, std::ios::binary | std::ios::ate);
      EXPECT_EQ(in.tellg(), 0);
    } else {
      EXPECT_EQ(file_sha256(out), e.sha256);
    }
  }
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ExfatRecover, BytesBeyondTheValidLengthComeBackAsZeros) {
  struct Case {
    const char* name;
    const char16_t* path;
    uint64_t valid;
  } cases[] = {
      {"contiguous", u"photo.jpg", 5000},
      {"FAT-chained, valid length inside the first run", u"frag_a.bin", 5000},
      {"FAT-chained, valid length across runs", u"frag_b.bin", 20000},
      {"nothing written yet", u"photo.jpg", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string full = u"C:\\" + std::u16string(c.path);
    ExfatVolume sound(fixture_image("exfat/basic"));
    ASSERT_TRUE(sound.scan(u"C:\\"));
    const std::string original = read_file(sound.recover(sound.files().at(full).context, "original"));
    ASSERT_GT(original.size(), c.valid);

    ExfatImage image("exfat/basic");
    store_le64(&image.bytes[image.find(c.path)->stream + 8], c.valid);
    ExfatVolume volume(image.write());
    ASSERT_TRUE(volume.scan(u"C:\\"));
    void* context = volume.files().at(full).context;
    EXPECT_EQ(volume.host.api.item_size(context), original.size());
    std::string expected = original.substr(0, c.valid) + std::string(original.size() - c.valid, '\0');
    const std::string patched = volume.recover(context, "patched");
    EXPECT_EQ(read_file(patched), expected);
    // The zeros are a hole: the file takes no more room than its valid bytes.
    struct stat st {};
    ASSERT_EQ(::stat(patched.c_str(), &st), 0);
    EXPECT_LE(static_cast<uint64_t>(st.st_blocks) * 512, (c.valid + 8191) / 4096 * 4096);
    // Whole-item reads (the recycle bin's information files) follow the same rule.
    std::unique_ptr<write_buffer_info> buffer;
    auto* item = static_cast<tagFileInfo*>(context);
    ASSERT_TRUE(volume.handle->volume->read_to_buffer(volume.handle->volume->scan_fd(), item, &buffer));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->data.get()), buffer->used), expected);
  }
}

// Three files written one cluster at a time in turn, the middle one deleted
// through exfat-fuse (its chain freed with it); a file deleted the way
// Windows deletes (its chain kept) around a deleted one-cluster file. Every
// one comes back whole: a freed chain is read past the live files' clusters,
// a kept one is followed.
TEST(ExfatRecover, DeletedFilesWrittenAroundOthersComeBackWhole) {
  ExfatVolume volume(fixture_image("exfat/interleaved"));
  ASSERT_TRUE(volume.scan(u"C:\\"));
  expect_manifest_recovered(volume, "exfat/interleaved");
  auto files = volume.files();
  // The extents show where: six pieces, each three clusters after the last.
  ExfatImage image("exfat/interleaved");
  const uint64_t first = image.cluster_offset(image.find(u"middle.bin")->first_cluster);
  char json[512] = {};
  ASSERT_EQ(volume.host.api.item_extents_json(volume.handle, files.at(u"C:\\middle.bin").context, json, sizeof json),
            0);
  std::string expected = "[";
  for (uint64_t k = 0; k < 6; ++k)
    expected += "{\"o\":" + std::to_string(first + 3 * k * 4096) + ", \"l\":" + (k < 5 ? "4096}," : "1000}");
  EXPECT_EQ(std::string(json), expected + "]");
}

// A deleted file whose first cluster a live file took has lost its data:
// nothing of the live file is written in its place.
TEST(ExfatRecover, ADeletedFileWhoseStartALiveFileTookIsNotRecovered) {
  ExfatImage image("exfat/interleaved");
  store_le32(&image.bytes[image.find(u"middle.bin")->stream + 20], image.find(u"left.bin")->first_cluster);
  ExfatVolume volume(image.write());
  ASSERT_TRUE(volume.scan(u"C:\\"));
  void* context = volume.files().at(u"C:\\middle.bin").context;
  const std::string out = temp_dir() + "/middle.bin";
  EXPECT_FALSE(volume.host.api.recover_item(volume.handle, context, wide(out).c_str()));
  EXPECT_EQ(read_file(out), "");
}

TEST(ExfatRecover, ExistingDestinationIsRefused) {
  ExfatVolume volume(fixture_image("exfat/basic"));
  ASSERT_TRUE(volume.scan(u"C:\\"));
  void* context = volume.files().at(u"C:\\a").context;
  std::string out = volume.recover(context, "same");
  ASSERT_FALSE(out.empty());
  volume.host.clear();
  std::u16string again = vq::text::from_utf8(out);
  EXPECT_FALSE(volume.host.api.recover_item(volume.handle, context, again.c_str()));
  EXPECT_EQ(volume.host.host_errors(), std::vector<int>{host_error_destination_exists});
  ASSERT_EQ(volume.host.events.back().kind, Event::notify);
  EXPECT_EQ(volume.host.events.back().code, recovery_complete);
  EXPECT_EQ(volume.host.events.back().value, 17.0f);
  EXPECT_TRUE(volume.host.logged(u"创建本地文件err值：17"));
}

TEST(ExfatScan, FolderPaths) {
  struct Case {
    const char* name;
    const char16_t* path;
    bool ok;
    std::vector<int> errors;
    std::vector<std::u16string> present;
    std::vector<std::u16string> absent;
    std::vector<std::u16string> absent_folders;
  } cases[] = {
      {"nested folder",
       u"C:\\Docs\\Reports",
       true,
       {},
       {u"C:\\Docs\\Reports\\q1.csv", u"C:\\Docs\\Reports\\2019\\summary.bin", u"C:\\$RECYCLE.BIN\\$IAB12CD.txt",
        u"C:\\Users\\me\\notes.txt"},
       {u"C:\\a", u"C:\\Docs\\readme.txt"},
       {}},
      {"names ignore case", u"c:\\docs\\REPORTS\\", true, {}, {u"c:\\Docs\\Reports\\q1.csv"}, {}, {}},
      {"recycle bin alone",
       u"C:\\$recycle.bin",
       true,
       {},
       {u"C:\\$RECYCLE.BIN\\$IAB12CD.txt", u"C:\\Users\\me\\notes.txt"},
       {u"C:\\a"},
       {u"Users"}},
      {"whole volume by name", u"*:\\", true, {}, {u"*:\\a", u"*:\\Docs\\readme.txt"}, {}, {}},
      {"missing folder", u"C:\\Docs\\Missing", false, {host_error_path_not_found}, {}, {}, {}},
      {"a file is no folder", u"C:\\photo.jpg", false, {host_error_path_not_found}, {}, {}, {}},
      {"empty path", u"", false, {host_error_no_path_component}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExfatVolume volume(fixture_image("exfat/basic"));
    volume.host.deep_scan_answer = 1;
    EXPECT_EQ(volume.scan(c.path, true), c.ok);
    EXPECT_EQ(volume.host.host_errors(), c.errors);
    auto files = volume.files();
    auto folders = volume.folders();
    for (const auto& p : c.present)
      EXPECT_TRUE(files.count(p)) << vq::text::to_utf8(p);
    for (const auto& p : c.absent)
      EXPECT_FALSE(files.count(p)) << vq::text::to_utf8(p);
    for (const auto& p : c.absent_folders)
      EXPECT_FALSE(folders.count(p)) << vq::text::to_utf8(p);
    // A folder scan never finishes with the volume's events nor offers the
    // deep scan.
    std::vector<int> events{smart_scan_start};
    if (!c.ok)
      events.push_back(smart_scan_abort);
    else if (c.path[0] == u'*')
      events.insert(events.end(), {smart_scan_complete, deep_scan_start, deep_scan_complete});
    EXPECT_EQ(volume.host.stage_events(), events);
  }
}

TEST(ExfatScan, DeepScanAnswers) {
  struct Case {
    const char* name;
    int answer;
    std::vector<int> events;
    int cancels;
  } cases[] = {
      {"run it", 1, {smart_scan_start, smart_scan_complete, deep_scan_start, deep_scan_complete}, 0},
      {"stop", 2, {smart_scan_start, smart_scan_complete}, 1},
      {"finish", 0, {smart_scan_start, smart_scan_complete}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExfatVolume volume(fixture_image("exfat/basic"));
    volume.host.deep_scan_answer = c.answer;
    EXPECT_TRUE(volume.scan(u"C:\\", true));
    EXPECT_EQ(volume.host.stage_events(), c.events);
    EXPECT_EQ(volume.scan_controller.cancel_calls, c.cancels);
  }
}

TEST(ExfatScan, CancelledScanSendsNoCompletion) {
  ExfatVolume volume(fixture_image("exfat/basic"));
  volume.scan_controller.cancel_after_polls = 3;
  volume.scan(u"C:\\", true);
  EXPECT_EQ(volume.host.notify_codes(), std::vector<int>{smart_scan_start});
}

TEST(ExfatScan, SetsSplitAcrossReadsInLiveAndDeletedFolders) {
  ExfatVolume volume(fixture_image("exfat/split"));
  ASSERT_TRUE(volume.scan(u"C:\\"));
  auto files = volume.files();
  int checked = 0;
  for (const ManifestEntry& e : fixture_manifest("exfat/split")) {
    if (e.folder)
      continue;
    SCOPED_TRACE(e.path);
    auto it = files.find(u"C:\\" + wide(e.path));
    ASSERT_NE(it, files.end());
    EXPECT_EQ(it->second.deleted, e.deleted);
    EXPECT_EQ(volume.host.api.item_size(it->second.context), e.size);
    ++checked;
  }
  EXPECT_EQ(checked, 300);
  // Deleted contiguous files of the deleted folder come back too.
  std::string out = volume.recover(files.at(u"C:\\gone\\gone_149_xxxxxxxxxxxxxxxxxxxxxxxxxxx.dat").context);
  for (const ManifestEntry& e : fixture_manifest("exfat/split")) {
    if (e.path == "gone\\gone_149_xxxxxxxxxxxxxxxxxxxxxxxxxxx.dat") {
      EXPECT_EQ(file_sha256(out), e.sha256);
    }
  }
}

// The "many" folder of exfat/split made fragmented: its middle cluster moved
// to the volume's last one and the folder chained through the FAT. The sets
// that straddle the moved cluster's edges are read across them.
TEST(ExfatScan, SetsStraddlingTheClustersOfAFragmentedFolder) {
  ExfatImage image("exfat/split");
  const auto folder = image.find(u"many");
  ASSERT_TRUE(folder);
  const uint64_t cb = image.cluster_bytes();
  const uint32_t clusters = static_cast<uint32_t>(folder->data_length / cb);
  ASSERT_GT(clusters, 4u);
  const uint32_t first = folder->first_cluster, moved = first + clusters / 2, spare = image.cluster_count() + 1;
  // The set that runs from the cluster before the moved one into it.
  std::u16string straddling;
  std::string straddling_sha256;
  std::vector<std::u16string> names;
  for (const ManifestEntry& e : fixture_manifest("exfat/split")) {
    if (e.folder || e.deleted)
      continue;
    names.push_back(last_component(e.path));
    const auto set = image.find(wide(e.path));
    ASSERT_TRUE(set);
    const uint64_t edge = image.cluster_offset(moved);
    if (set->file_entry < edge && set->file_entry + 32 * (1 + image.bytes[set->file_entry + 1]) > edge) {
      straddling = names.back();
      straddling_sha256 = e.sha256;
    }
  }
  ASSERT_FALSE(straddling.empty());

  uint8_t* spare_bytes = &image.bytes[image.cluster_offset(spare)];
  uint8_t* moved_bytes = &image.bytes[image.cluster_offset(moved)];
  ASSERT_TRUE(std::all_of(spare_bytes, spare_bytes + cb, [](uint8_t b) { return b == 0; }));
  std::copy(moved_bytes, moved_bytes + cb, spare_bytes);
  std::fill(moved_bytes, moved_bytes + cb, 0);
  const auto bitmap = image.root_entry(0x81);
  ASSERT_TRUE(bitmap);
  image.bytes[image.cluster_offset(load_le32(&image.bytes[*bitmap + 20])) + (spare - 2) / 8] |=
      static_cast<uint8_t>(1u << ((spare - 2) % 8));
  for (uint32_t c = first; c + 1 < first + clusters; ++c)
    image.set_fat(c, c + 1 == moved ? spare : c + 1);
  image.set_fat(moved - 1, spare);
  image.set_fat(spare, moved + 1);
  image.set_fat(first + clusters - 1, 0xFFFFFFFF);
  image.bytes[folder->stream + 1] &= static_cast<uint8_t>(~0x02);  // chained through the FAT
  const std::string path = image.write();

  ExfatVolume whole(path);
  ASSERT_TRUE(whole.scan(u"C:\\"));
  auto files = whole.files();
  for (const std::u16string& name : names)
    EXPECT_TRUE(files.count(u"C:\\many\\" + name)) << vq::text::to_utf8(name);
  // The set read across the edge comes back whole.
  ASSERT_TRUE(files.count(u"C:\\many\\" + straddling));
  EXPECT_EQ(file_sha256(whole.recover(files.at(u"C:\\many\\" + straddling).context)), straddling_sha256);
}

TEST(ExfatRecover, LoopingChainEndsAndKeepsTheFilesClusters) {
  ExfatVolume volume(fixture_image("exfat/loop"));
  ASSERT_TRUE(volume.scan(u"C:\\"));
  expect_manifest_recovered(volume, "exfat/loop");
}

TEST(ExfatVolume, VerifiesItsRootAndAnswersItsGeometry) {
  ExfatVolume volume(fixture_image("exfat/basic"));
  ASSERT_TRUE(volume.opened());
  ASSERT_TRUE(volume.scan(u"C:\\"));
  void* context = volume.files().at(u"C:\\Docs\\Reports\\q1.csv").context;
  char json[256] = {};
  ASSERT_EQ(volume.host.api.item_extents_json(volume.handle, context, json, sizeof json), 0);
  ExfatImage image("exfat/basic");
  auto set = image.find(u"Docs\\Reports\\q1.csv");
  ASSERT_TRUE(set);
  EXPECT_EQ(std::string(json),
            "[{\"o\":" + std::to_string(image.cluster_offset(set->first_cluster)) + ", \"l\":5000}]");
  EXPECT_TRUE(volume.host.logged(u"volume: exfat, sectors: 0 - 16384, count: 16384"));
}

}  // namespace
}  // namespace kr::testing
