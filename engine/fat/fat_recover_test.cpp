// The FAT volume end to end over the committed images: detection, the scan's
// records and events, folder scans, and recovery byte for byte.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include "engine/core/le.h"
#include "engine/core/volume_handle.h"
#include "engine/fat/fat_recover.h"
#include "engine/fat/fat_scan_test_support.h"
#include "engine/testing/fixtures.h"
#include "engine/testing/test_volume.h"
#include "platform/text/codepage.h"
#include "platform/text/utf.h"

namespace kr {
namespace {

using testing::FakeHost;
using testing::Record;
using testing::TestController;

struct Image {
  const char* name;
  int kind;
};
const Image kImages[] = {{"fat/fat16", fs_kind_fat16},
                         {"fat/fat16-root1024", fs_kind_fat16},
                         {"fat/fat32", fs_kind_fat32},
                         {"fat/fat32-4k", fs_kind_fat32},
                         {"fat/fat32-loop", fs_kind_fat32}};

// A whole volume opened through the engine's table, as a host opens it.
class Opened {
 public:
  Opened(FakeHost& host, const std::string& path) : host_(host) {
    fd_ = ::open(path.c_str(), O_RDONLY);
    uint64_t start = 0;
    handle_ = host.api.open_descriptor(fd_, fd_, fd_, &start, 0, &ctl);
  }
  ~Opened() {
    host_.api.close_volume(handle_);
    ::close(fd_);
  }
  bool scan(const char16_t* path = nullptr, bool deep = false) {
    return host_.api.start_scan(handle_, path, deep, &ctl, &ctl);
  }
  volume_handle* handle() const { return handle_; }
  TestController ctl;

 private:
  FakeHost& host_;
  int fd_ = -1;
  volume_handle* handle_ = nullptr;
};

std::string utf8(const std::u16string& s) { return vq::text::to_utf8(s); }

Json::Value manifest_json(const std::string& name) {
  std::ifstream in(testing::source_dir() + "/tools/fixtures/" + name + ".manifest.json");
  Json::Value root;
  in >> root;
  return root["files"];
}

// The records of a scan by path: each context once, the recycle copies
// (reported with status 4 at the former place) left out.
std::map<std::string, const Record*> scanned(const FakeHost& host) {
  std::map<std::string, const Record*> out;
  std::map<void*, std::u16string> paths = testing::record_paths(host);
  for (const Record& r : host.records) {
    if ((r.operation != data_insert_file && r.operation != data_insert_folder) || r.status == 4)
      continue;
    out.emplace(utf8(paths[r.context]), &r);
  }
  return out;
}

TEST(FatRecover, WholeVolumeScanReportsTheManifest) {
  for (const Image& image : kImages) {
    SCOPED_TRACE(image.name);
    FakeHost host;
    ASSERT_EQ(host.initialize(), 1);
    Opened volume(host, testing::fixture_image(image.name));
    ASSERT_NE(volume.handle(), nullptr);
    EXPECT_EQ(host.api.fs_kind(volume.handle()), image.kind);
    ASSERT_TRUE(volume.scan());
    EXPECT_EQ(host.notify_codes(), (std::vector<int>{smart_scan_start, smart_scan_complete}));
    std::map<std::string, const Record*> found = scanned(host);
    std::set<std::string> expected;
    for (const Json::Value& f : manifest_json(image.name)) {
      std::string path = f["path"].asString();
      expected.insert(path);
      SCOPED_TRACE(path);
      auto it = found.find(path);
      ASSERT_NE(it, found.end());
      EXPECT_EQ(it->second->deleted, f["deleted"].asBool());
      EXPECT_EQ(it->second->operation, f["folder"].asBool() ? data_insert_folder : data_insert_file);
      if (!f["folder"].asBool()) {
        EXPECT_EQ(host.api.item_size(it->second->context), f["size"].asUInt64());
      }
    }
    for (const auto& [path, record] : found)
      EXPECT_TRUE(expected.count(path)) << "unexpected record " << path;
    for (const Record& r : host.records)
      EXPECT_TRUE(r.name != u"." && r.name != u"..");
  }
}

// mtools wrote the short names of "fat/oem850" in code page 850: read in that
// code page they are the names the manifest lists, lower-case flags applied to
// the decoded letters; read in another they are different names.
TEST(FatRecover, ShortNamesAreReadInTheCodePageThatWroteThem) {
  struct Case {
    const char* code_page;
    std::set<std::string> paths;
  } cases[] = {
      {"CP850", {}},  // the manifest
      {"CP437",
       {"na\xE2\x95\xAAve681.mp3", "NA\xE2\x95\xAAVE.TXT", "CAF\xC3\x89", "CAF\xC3\x89\\MEN\xC3\x9C.TXT",
        "\xC3\x84rger.txt"}},
  };
  for (const Json::Value& f : manifest_json("fat/oem850"))
    cases[0].paths.insert(f["path"].asString());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code_page);
    FakeHost host;
    ASSERT_EQ(host.initialize(), 1);
    ASSERT_TRUE(vq::text::set_oem_code_page(c.code_page));
    Opened volume(host, testing::fixture_image("fat/oem850"));
    ASSERT_TRUE(volume.scan());
    std::set<std::string> paths;
    for (const auto& [path, record] : scanned(host))
      paths.insert(path);
    EXPECT_EQ(paths, c.paths);
  }
  (void)vq::text::set_oem_code_page("CP437");
}

std::string recover(FakeHost& host, volume_handle* h, void* context, const std::string& name) {
  std::string out = testing::temp_dir() + "/" + name;
  if (!host.api.recover_item(h, context, vq::text::from_utf8(out).c_str()))
    return "(failed)";
  return testing::file_sha256(out);
}

// Deleted files included: one written around a live file comes back whole,
// its clusters read past the live file's.
TEST(FatRecover, RecoveredFilesMatchTheManifest) {
  for (const Image& image : kImages) {
    SCOPED_TRACE(image.name);
    FakeHost host;
    ASSERT_EQ(host.initialize(), 1);
    std::string path = testing::fixture_image(image.name);
    Opened volume(host, path);
    ASSERT_TRUE(volume.scan());
    std::map<std::string, const Record*> found = scanned(host);
    for (const Json::Value& f : manifest_json(image.name)) {
      if (f["folder"].asBool())
        continue;
      SCOPED_TRACE(f["path"].asString());
      void* context = found.at(f["path"].asString())->context;
      EXPECT_EQ(recover(host, volume.handle(), context, "r.bin"), f["sha256"].asString());
      if (f["deleted"].asBool() && f.get("fragmented", false).asBool()) {
        // The extents say where: in two pieces, around the live file.
        char json[256] = {};
        ASSERT_EQ(host.api.item_extents_json(volume.handle(), context, json, sizeof json), 0);
        Json::Value extents;
        ASSERT_TRUE(Json::Reader().parse(json, extents));
        EXPECT_EQ(extents.size(), 2u) << json;
      }
    }
  }
}

// The fat32 image with some of its entries patched.
class PatchedFat32 {
 public:
  PatchedFat32() {
    std::ifstream in(testing::fixture_image("fat/fat32"), std::ios::binary | std::ios::ate);
    bytes_.resize(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
  }
  // The 8.3 entry with these 11 name bytes.
  size_t entry(const char* name11) const {
    for (size_t at = 0; at + 32 <= bytes_.size(); at += 32)
      if (bytes_.compare(at, 11, name11, 11) == 0 && bytes_[at + 11] != 0x0F)
        return at;
    ADD_FAILURE() << "no entry " << name11;
    return 0;
  }
  void mark_deleted(size_t entry) { bytes_[entry] = '\xE5'; }
  void set_first_cluster(size_t entry, uint32_t cluster) {
    store_le16(&bytes_[entry + 20], static_cast<uint16_t>(cluster >> 16));
    store_le16(&bytes_[entry + 26], static_cast<uint16_t>(cluster));
  }
  // Frees a cluster in both FATs.
  void free_cluster(uint32_t cluster) {
    const auto* b = reinterpret_cast<const uint8_t*>(bytes_.data());
    uint64_t bps = load_le16(b + 11), fat = load_le32(b + 36) * bps;
    for (uint64_t k = 0; k < b[16]; ++k)
      store_le32(&bytes_[load_le16(b + 14) * bps + k * fat + 4 * cluster], 0);
  }
  void set_size(size_t entry, uint32_t size) { store_le32(&bytes_[entry + 28], size); }
  // The first `count` bytes of a cluster.
  std::string cluster_bytes(uint32_t cluster, size_t count) const {
    const auto* b = reinterpret_cast<const uint8_t*>(bytes_.data());
    uint64_t bps = load_le16(b + 11);
    uint64_t data = (load_le16(b + 14) + uint64_t{b[16]} * load_le32(b + 36)) * bps;
    return bytes_.substr(data + (cluster - 2) * bps * b[13], count);
  }
  uint32_t first_cluster(size_t entry) const {
    const auto* e = reinterpret_cast<const uint8_t*>(bytes_.data() + entry);
    return (uint32_t{load_le16(e + 20)} << 16) | load_le16(e + 26);
  }
  std::string write() const { return testing::write_temp_file("patched.img", bytes_); }

 private:
  std::string bytes_;
};

TEST(FatRecover, DeletedFilesFollowAnIntactChainAndNeverTakeALiveFilesStart) {
  std::map<std::string, std::string> sha;
  for (const Json::Value& f : manifest_json("fat/fat32"))
    sha[f["path"].asString()] = f["sha256"].asString();
  struct Case {
    const char* name;
    void (*patch)(PatchedFat32&);
    const char* path;
    std::string expected;  // sha256, or "(failed)"
  } cases[] = {
      // Deleted the way that leaves the FAT: the file and the one-cluster
      // file between its pieces, whose cluster is free now. Read
      // contiguously the first would take the second's cluster.
      {"an intact chain is followed",
       [](PatchedFat32& image) {
         image.mark_deleted(image.entry("LIVEFR~1BIN"));
         size_t fill = image.entry("FILL1   BIN");
         image.mark_deleted(fill);
         image.free_cluster(image.first_cluster(fill));
       },
       "frag\\live fragmented.bin", sha.at("frag\\live fragmented.bin")},
      // A live file (readme.txt) took the deleted file's first cluster: its
      // bytes are not the deleted file's, and none of them is written.
      {"a start a live file took gives nothing",
       [](PatchedFat32& image) {
         image.set_first_cluster(image.entry("\xE5"
                                             "ELETE~1JPG"),
                                 image.first_cluster(image.entry("README  TXT")));
       },
       "Deleted contiguous photo.jpg", "(failed)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PatchedFat32 image;
    c.patch(image);
    FakeHost host;
    ASSERT_EQ(host.initialize(), 1);
    Opened volume(host, image.write());
    ASSERT_TRUE(volume.scan());
    std::map<std::string, const Record*> found = scanned(host);
    ASSERT_TRUE(found.count(c.path));
    EXPECT_TRUE(found.at(c.path)->deleted);
    std::string out = testing::temp_dir() + "/r.bin";
    bool ok = host.api.recover_item(volume.handle(), found.at(c.path)->context, vq::text::from_utf8(out).c_str());
    EXPECT_EQ(ok ? testing::file_sha256(out) : "(failed)", c.expected);
    if (!ok) {
      // Nothing was written: no file, under its name or a partial one.
      EXPECT_FALSE(std::ifstream(out).is_open());
      EXPECT_FALSE(std::ifstream(out + ".partial").is_open());
    }
  }
}

// A size no volume of this one's clusters can hold (readme.txt, 300 bytes in
// one 512-byte cluster, claiming 4 GiB): listed with it, and its recovery
// writes what its cluster holds and fails instead of reading on past it,
// keeping that under the partial name.
TEST(FatRecover, ASizeBeyondTheVolumeKeepsOnlyWhatItsClustersHold) {
  PatchedFat32 image;
  const size_t readme = image.entry("README  TXT");
  image.set_size(readme, 0xFFFFFFFF);
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  Opened volume(host, image.write());
  ASSERT_TRUE(volume.scan());
  void* context = scanned(host).at("readme.txt")->context;
  EXPECT_EQ(host.api.item_size(context), 0xFFFFFFFFu);
  std::string out = testing::temp_dir() + "/readme.txt";
  EXPECT_FALSE(host.api.recover_item(volume.handle(), context, vq::text::from_utf8(out).c_str()));
  EXPECT_FALSE(std::ifstream(out).is_open()) << "a failed item keeps no file of its name";
  std::ifstream written(out + ".partial", std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(written), {});
  EXPECT_EQ(bytes.size(), 512u);
  EXPECT_EQ(bytes.substr(0, 300), image.cluster_bytes(image.first_cluster(readme), 300));
}

TEST(FatRecover, RecordsCarryTheEntryTimesAndAttributes) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  Opened volume(host, testing::fixture_image("fat/fat32"));
  ASSERT_TRUE(volume.scan());
  std::map<std::string, const Record*> found = scanned(host);
  const Record& readme = *found.at("readme.txt");
  EXPECT_EQ(readme.create_time, u"2019/03/04 05:06:08");
  EXPECT_EQ(readme.access_time, u"2019/03/04");
  EXPECT_EQ(readme.modify_time, u"2019/03/04 05:06:08");
  EXPECT_EQ(readme.attributes, 0x20u);
  const Record& empty = *found.at("EMPTY.DAT");
  EXPECT_EQ(empty.modify_time, u"2018/01/01");  // midnight: the date alone
  EXPECT_EQ(found.at("Docs")->attributes, 0x10u);
  EXPECT_EQ(recover(host, volume.handle(), empty.context, "empty.dat"), testing::file_sha256("/dev/null"));
}

TEST(FatRecover, DeepScanQuestionAndStopShapeTheEvents) {
  struct Case {
    const char* name;
    bool deep;
    int answer;
    int64_t stop_after_polls;
    std::vector<int> events;
    int cancel_calls;
  } cases[] = {
      {"no deep scan asked", false, 1, -1, {smart_scan_start, smart_scan_complete}, 0},
      {"deep scan run", true, 1, -1, {smart_scan_start, smart_scan_complete, deep_scan_start, deep_scan_complete}, 0},
      {"host says stop", true, 2, -1, {smart_scan_start, smart_scan_complete}, 1},
      {"host says finish", true, 0, -1, {smart_scan_start, smart_scan_complete}, 0},
      {"stopped during the walk", true, 1, 20, {smart_scan_start}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    ASSERT_EQ(host.initialize(), 1);
    host.deep_scan_answer = c.answer;
    Opened volume(host, testing::fixture_image("fat/fat16"));
    volume.ctl.cancel_after_polls = c.stop_after_polls;
    EXPECT_TRUE(volume.scan(nullptr, c.deep));
    EXPECT_EQ(host.stage_events(), c.events);
    EXPECT_EQ(volume.ctl.cancel_calls, c.cancel_calls);
    EXPECT_TRUE(host.host_errors().empty());
  }
}

TEST(FatRecover, FolderScansFindTheirPathIgnoringCase) {
  struct Case {
    const char* name;
    const char* image;
    const char16_t* path;
    std::vector<std::u16string> first_names;  // the published path, then the folder's content
    bool recycle_pass;
  } cases[] = {
      {"FAT16 root region",
       "fat/fat16",
       u"C:\\docs\\OLD",
       {u"Docs", u"Old", u"Deep", u"Deeper", u"leaf.bin", u"notes.txt"},
       true},
      {"FAT32 root chain",
       "fat/fat32",
       u"*:\\Docs\\Old",
       {u"Docs", u"Old", u"Deep", u"Deeper", u"leaf.bin", u"notes.txt"},
       true},
      {"the recycle bin itself",
       "fat/fat32-4k",
       u"D:\\$recycle.bin",
       {u"$RECYCLE.BIN", u"$R7X3K2A.txt", u"$I7X3K2A.txt"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    ASSERT_EQ(host.initialize(), 1);
    Opened volume(host, testing::fixture_image(c.image));
    ASSERT_TRUE(volume.scan(c.path, true));
    EXPECT_EQ(host.notify_codes(), std::vector<int>{smart_scan_start});
    std::vector<std::u16string> names = testing::inserted_names(host);
    ASSERT_GE(names.size(), c.first_names.size());
    EXPECT_EQ(std::vector<std::u16string>(names.begin(), names.begin() + c.first_names.size()), c.first_names);
    // The recycle item gets its former name back either way; only a scan
    // outside the bin reads the bin too and shows a copy at the former place.
    EXPECT_EQ(testing::count_of(names, u"$RECYCLE.BIN"), 1);
    bool renamed = false, copied = false;
    for (const Record& r : host.records) {
      renamed |= r.operation == data_update_file && r.name == u"budget 2020.txt";
      copied |= r.operation == data_insert_file && r.name == u"budget 2020.txt";
    }
    EXPECT_TRUE(renamed);
    EXPECT_EQ(copied, c.recycle_pass);
    EXPECT_EQ(testing::count_of(names, u"readme.txt"), 0);
  }
}

TEST(FatRecover, MissingFolderPathsAbortTheScan) {
  for (const char16_t* path : {u"C:\\Nope", u"C:\\readme.txt", u"C:\\Docs\\Nope"}) {
    SCOPED_TRACE(vq::text::to_utf8(path));
    FakeHost host;
    ASSERT_EQ(host.initialize(), 1);
    Opened volume(host, testing::fixture_image("fat/fat16-root1024"));
    EXPECT_TRUE(volume.scan(path));
    EXPECT_EQ(host.host_errors(), std::vector<int>{host_error_path_not_found});
    EXPECT_EQ(host.notify_codes(), (std::vector<int>{smart_scan_start, smart_scan_abort}));
    EXPECT_TRUE(host.records.empty());
  }
}

TEST(FatRecover, AnExistingDestinationIsLeftAlone) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  Opened volume(host, testing::fixture_image("fat/fat16"));
  ASSERT_TRUE(volume.scan());
  std::string out = testing::temp_dir() + "/exists.txt";
  std::ofstream(out) << "mine";
  void* context = scanned(host).at("readme.txt")->context;
  EXPECT_FALSE(host.api.recover_item(volume.handle(), context, vq::text::from_utf8(out).c_str()));
  EXPECT_EQ(host.host_errors(), std::vector<int>{host_error_destination_exists});
  EXPECT_EQ(testing::read_file(out), "mine");
}

TEST(FatRecover, GeometryFollowsTheTotalSectorRule) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  // FAT16 under 65536 sectors keeps its count in the 16-bit field.
  auto fat16 = testing::open_fat_image(testing::fixture_image("fat/fat16"), fs_kind_fat16);
  ASSERT_TRUE(fat16);
  EXPECT_TRUE(host.logged(u"volume: fat16, sectors: 0 - 32768, count: 32768"));
  EXPECT_EQ(fat16->total_sectors(), 32768u);
  EXPECT_EQ(fat16->volume_bytes(), 16u << 20);
  EXPECT_EQ(fat16->cluster_bytes(), 2048u);
  auto fat4k = testing::open_fat_image(testing::fixture_image("fat/fat32-4k"), fs_kind_fat32);
  ASSERT_TRUE(fat4k);
  EXPECT_EQ(fat4k->sector_bytes(), 4096);
  EXPECT_EQ(fat4k->volume_bytes(), 40u << 20);
  int fd = 0;
  uint64_t start = 1, count = 0;
  fat4k->get_geometry(&fd, &start, &count);
  EXPECT_EQ(fd, fat4k->scan_fd());
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(count, 10240u);
  // The root check wants the volume's own sector size.
  EXPECT_TRUE(fat4k->verify_root(4096));
  EXPECT_FALSE(fat4k->verify_root(512));
  EXPECT_TRUE(fat16->verify_root(512));  // a volume label first
}

// A disk image: 1 MiB of zeros, then the volumes one after another.
std::string disk_of(const std::vector<std::string>& images) {
  std::string path = testing::temp_dir() + "/disk.img";
  std::ofstream out(path, std::ios::binary);
  out << std::string(1 << 20, '\0');
  for (const std::string& image : images)
    out << std::ifstream(image, std::ios::binary).rdbuf();
  return path;
}

TEST(FatRecover, RegionSearchFindsVolumesInsideADisk) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  std::string disk = disk_of({testing::fixture_image("fat/fat16-root1024"), testing::fixture_image("fat/fat32")});
  int fd = ::open(disk.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  uint64_t end = static_cast<uint64_t>(lseek(fd, 0, SEEK_END));
  TestController ctl;
  uint64_t start = 0;
  std::vector<std::pair<int, uint64_t>> found;
  while (start < end) {
    volume_handle* h = host.api.open_descriptor(fd, fd, fd, &start, end, &ctl);
    if (!h)
      break;
    found.emplace_back(host.api.fs_kind(h), host.api.volume_start(h));
    host.api.close_volume(h);
  }
  ::close(fd);
  std::vector<std::pair<int, uint64_t>> expected = {{fs_kind_fat16, 1u << 20},
                                                    {fs_kind_fat32, (1u << 20) + (16u << 20)}};
  EXPECT_EQ(found, expected);
}

TEST(FatRecover, FourKibiByteSectorDisksAreSearchedWithTheirSectorSize) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  std::string disk = disk_of({testing::fixture_image("fat/fat32-4k")});
  for (int sector : {512, 4096}) {
    SCOPED_TRACE(sector);
    std::string map = "PhysicalDrive7=" + disk + (sector == 4096 ? ",sector=4096" : "");
    setenv("VQ_DEVICE_MAP", map.c_str(), 1);
    TestController ctl;
    uint64_t start = 1 << 20;
    volume_handle* h = host.api.open_disk(7, &start, (1u << 20) + (40u << 20), &ctl);
    ASSERT_NE(h, nullptr);
    // With 512-byte reads the root check fails and the area stays raw.
    EXPECT_EQ(host.api.fs_kind(h), sector == 4096 ? fs_kind_fat32 : fs_kind_none);
    if (sector == 4096) {
      ASSERT_TRUE(host.api.start_scan(h, nullptr, false, &ctl, &ctl));
      EXPECT_EQ(host.notify_codes().back(), smart_scan_complete);
    }
    host.api.close_volume(h);
  }
  unsetenv("VQ_DEVICE_MAP");
}

TEST(FatRecover, AWholeVolumeWithAnImplausibleBootSectorStaysRaw) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  std::string image = testing::temp_dir() + "/zero-bps.img";
  {
    std::ofstream out(image, std::ios::binary);
    out << std::ifstream(testing::fixture_image("fat/fat16"), std::ios::binary).rdbuf();
  }
  {
    std::fstream patch(image, std::ios::in | std::ios::out | std::ios::binary);
    patch.seekp(11);
    patch.write("\0\0", 2);  // bytes per sector 0
  }
  Opened volume(host, image);
  ASSERT_NE(volume.handle(), nullptr);
  EXPECT_EQ(host.api.fs_kind(volume.handle()), fs_kind_none);
}

}  // namespace
}  // namespace kr
