// The deep scan's NTFS collector: FILE records found anywhere rebuild the
// folders and files of a volume whose boot sectors and first MFT records are
// gone, recover byte-identical, and are read back from where they were found.

#include "engine/ntfs/ntfs_sector_records.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "engine/core/le.h"
#include "engine/ntfs/ntfs_test_support.h"
#include "engine/ntfs/record_builder_test_support.h"
#include "engine/testing/test_volume.h"
#include "platform/text/utf.h"

namespace kr::ntfs::testing {
namespace {

using kr::testing::file_sha256;
using kr::testing::fixture_image;
using kr::testing::fixture_manifest;
using kr::testing::temp_dir;

std::string read_bytes(int fd, uint64_t offset, size_t count) {
  std::string out(count, '\0');
  EXPECT_EQ(::pread(fd, out.data(), count, static_cast<off_t>(offset)), static_cast<ssize_t>(count));
  return out;
}

void write_bytes(int fd, uint64_t offset, const std::string& bytes) {
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)), static_cast<ssize_t>(bytes.size()));
}

// A copy of a fixture whose boot sectors, mirror and first 16 MFT records
// are zeroed: no quick scan can read it.
struct DamagedImage {
  explicit DamagedImage(const std::string& fixture, const std::string& name) {
    path = temp_dir() + "/" + name;
    std::filesystem::copy_file(fixture_image(fixture), path, std::filesystem::copy_options::overwrite_existing);
    damage();
  }
  // A hand-built image of `bytes`, `length` bytes long.
  DamagedImage(const std::string& bytes, uint64_t length, const std::string& name) {
    path = temp_dir() + "/" + name;
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    write_bytes(fd, 0, bytes);
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(length)), 0);
    size = length;
  }
  void damage() {
    fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    const std::string boot = read_bytes(fd, 0, 512);
    const auto* b = reinterpret_cast<const uint8_t*>(boot.data());
    const uint64_t cluster = uint64_t{load_le16(b + 0x0B)} * b[0x0D];
    mft = load_le64(b + 0x30) * cluster;
    const uint64_t mirror = load_le64(b + 0x38) * cluster;
    size = static_cast<uint64_t>(std::filesystem::file_size(path));
    write_bytes(fd, 0, std::string(512, '\0'));
    write_bytes(fd, size - 512, std::string(512, '\0'));
    write_bytes(fd, mirror, std::string(4096, '\0'));
    write_bytes(fd, mft, std::string(16 * 1024, '\0'));
  }
  ~DamagedImage() { ::close(fd); }
  std::string path;
  int fd = -1;
  uint64_t mft = 0;
  uint64_t size = 0;
};

// The image as a raw region, deep-scanned, with `sector` bytes per sector.
class DeepScan {
 public:
  DeepScan(const DamagedImage& image, uint16_t sector) {
    const char* previous = ::getenv("VQ_DEVICE_MAP");
    saved_ = previous ? previous : "";
    had_ = previous != nullptr;
    const std::string map = "PhysicalDrive9=" + image.path + ",sector=" + std::to_string(sector);
    ::setenv("VQ_DEVICE_MAP", map.c_str(), 1);
    host.callbacks.waitfor_deep_scan = nullptr;
    host.initialize();
    fd_ = ::open(image.path.c_str(), O_RDONLY | O_CLOEXEC);
    handle = host.api.open_raw(fd_, 0, image.size);
  }
  ~DeepScan() {
    if (handle)
      host.api.close_volume(handle);
    ::close(fd_);
    if (had_)
      ::setenv("VQ_DEVICE_MAP", saved_.c_str(), 1);
    else
      ::unsetenv("VQ_DEVICE_MAP");
  }
  bool scan() { return host.api.start_scan(handle, nullptr, true, &controller, &recovery); }

  std::map<std::string, Record> by_path(int operation) const { return records_by_path(host, operation); }

  std::string recover(void* context, const std::string& name) {
    const std::string destination = temp_dir() + "/" + name;
    std::filesystem::remove(destination);
    if (!host.api.recover_item(handle, context, vq::text::from_utf8(destination).c_str()))
      return "failed";
    return file_sha256(destination);
  }

  FakeHost host;
  TestController controller;
  TestController recovery;
  volume_handle* handle = nullptr;

 private:
  int fd_ = -1;
  std::string saved_;
  bool had_ = false;
};

TEST(RebuildMft, RecordsAreReadFromWhereTheyWereFoundLast) {
  // Eight 1024-byte slots, each filled with its own index.
  std::string bytes;
  for (char slot = 0; slot < 32; ++slot)
    bytes += std::string(1024, slot);
  DamagedImage image(bytes, bytes.size(), "slots.img");
  rebuild_mft map;
  map.add(17, 0x5400);
  map.add(18, 0x800);
  map.add(18, 0x1C00);  // a later sighting wins
  struct Case {
    const char* name;
    uint64_t record;
    uint16_t sector;
    bool found;
    char slot;
  };
  const Case cases[] = {
      {"512-byte sectors read the record alone", 17, 512, true, 0x15},
      {"4096-byte sectors read the sector and take the slot", 17, 4096, true, 0x15},
      {"found twice: the last place", 18, 512, true, 0x07},
      {"found twice, 4096-byte sectors", 18, 4096, true, 0x07},
      {"never found", 19, 512, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> out;
    uint64_t offset = 0;
    ASSERT_EQ(map.read_record(image.fd, c.record, &out, &offset, c.sector), c.found);
    if (c.found) {
      EXPECT_EQ(out, std::vector<uint8_t>(1024, static_cast<uint8_t>(c.slot)));
    }
  }
}

TEST(RebuildMft, RoundUpToPowersOfTwoOfAUnit) {
  struct Case {
    uint64_t value;
    uint16_t unit;
    uint64_t expected;
  };
  const Case cases[] = {{0, 512, 512},     {100, 512, 512},   {512, 512, 512},          {513, 512, 1024},
                        {4081, 512, 4096}, {4097, 512, 8192}, {1000000, 4096, 1 << 20}, {3, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(round_up_pow2_units(c.value, c.unit), c.expected);
  }
}

TEST(RebuildMft, TheClusterSizeIsEstimatedFromWhatWasParsed) {
  struct File {
    uint64_t size;
    std::vector<run> runs;
  };
  struct Case {
    const char* name;
    std::vector<File> files;
    uint64_t expected;
  };
  const Case cases[] = {
      {"size over clusters, rounded up", {{1000000, {{100, 200}, {400, 45}}}}, 4096},
      {"the first file of several clusters decides", {{300, {{9, 1}}}, {20000, {{50, 5}}}, {8192, {{80, 1}}}}, 4096},
      {"no file of several clusters: the largest size", {{3000, {{9, 1}}}, {1500, {{20, 1}}}}, 4096},
      {"files without runs do not count", {{100000, {}}}, 512},
      {"nothing parsed: the sector", {}, 512},
      {"never above the largest NTFS cluster", {{uint64_t{1} << 40, {{7, 1}}}}, 2u << 20},
  };
  FakeHost host;
  host.initialize();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kr::testing::TestVolume volume(-1, 0, 4096, 512, 64 << 20);
    file_node_info2 info(volume);
    uint64_t own = 100;
    for (const File& f : c.files) {
      auto file = std::make_shared<tagNtfsFileInfoEx>();
      file->ntfs().own = own++;
      file->ntfs().parent_record = 70;  // never found: the file stays parked
      file->size = f.size;
      file->runs = f.runs;
      info.add_file(70, file);
    }
    EXPECT_EQ(info.estimate_cluster_bytes(), c.expected);
  }
}

bool in_recycle_bin(const std::string& path) { return path.rfind("$RECYCLE.BIN", 0) == 0; }

// Every item of the fixture that was not deleted is listed under its path
// with `status` and its size; the files recover byte-identical (of the
// 1500 alike in "big", every hundredth).
void expect_manifest(DeepScan& deep, const std::string& fixture, int status) {
  auto files = deep.by_path(data_insert_file);
  auto folders = deep.by_path(data_insert_folder);
  int index = 0, big = 0;
  for (const auto& e : fixture_manifest(fixture)) {
    if (e.deleted)
      continue;
    SCOPED_TRACE(e.path);
    const auto& table = e.folder ? folders : files;
    auto it = table.find(e.path);
    ASSERT_NE(it, table.end());
    EXPECT_FALSE(it->second.deleted);
    EXPECT_EQ(it->second.status, status);
    if (e.folder || in_recycle_bin(e.path))
      continue;
    EXPECT_EQ(deep.host.api.item_size(it->second.context), e.size);
    if (e.path.rfind("big\\", 0) == 0 && big++ % 100 != 0)
      continue;
    EXPECT_EQ(deep.recover(it->second.context, "r" + std::to_string(index++)), e.sha256);
  }
}

TEST(NtfsDeepRecords, ADamagedVolumeIsRebuiltFromItsFileRecords) {
  struct Case {
    const char* fixture;
    std::vector<uint16_t> sectors;
  };
  // The fragmented MFT lies in ~240 extents between file data, its runs
  // spread over extension records.
  const Case cases[] = {{"ntfs/basic", {512, 4096}}, {"ntfs/mftfrag", {512}}};
  for (const Case& c : cases) {
    DamagedImage image(c.fixture, "damaged.img");
    for (uint16_t sector : c.sectors) {
      SCOPED_TRACE(std::string(c.fixture) + " " + std::to_string(sector));
      DeepScan deep(image, sector);
      ASSERT_NE(deep.handle, nullptr);
      ASSERT_TRUE(deep.scan());
      // Every folder chain reaches the root: nothing is path-lost.
      expect_manifest(deep, c.fixture, directory_status_complete);
      EXPECT_EQ(deep.by_path(data_insert_file).count("$MFT"), 0u);
    }
  }
}

TEST(NtfsDeepRecords, ExtentsReproduceTheFile) {
  DamagedImage image("ntfs/basic", "extents.img");
  DeepScan deep(image, 512);
  ASSERT_TRUE(deep.scan());
  auto files = deep.by_path(data_insert_file);
  struct Case {
    const char* path;
    const char* form;  // what the JSON must hold
  };
  const Case cases[] = {
      {"docs\\doc_002.txt", "\"s\""},   // 200 bytes in the record
      {"docs\\doc_006.txt", "\"o\""},   // 40000 bytes in clusters
      {"sparse\\holes.bin", "sparse"},  // holes and runs in extension records
      {"comp\\compressed.txt", ""},     // no extents a reader could use
  };
  auto manifest = fixture_manifest("ntfs/basic");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto it = files.find(c.path);
    ASSERT_NE(it, files.end());
    const std::string json = extents_json(deep.host, deep.handle, it->second.context);
    if (*c.form == 0) {
      EXPECT_EQ(json, "[]");
      continue;
    }
    EXPECT_NE(json.find(c.form), std::string::npos) << json;
    const std::string copy = temp_dir() + "/extent";
    std::ofstream(copy, std::ios::binary) << bytes_of_extents(image.path, json);
    for (const auto& e : manifest) {
      if (e.path == c.path) {
        EXPECT_EQ(file_sha256(copy), e.sha256);
      }
    }
  }
}

TEST(NtfsDeepRecords, AFragmentedMftLosesNothingToTheDeepStage) {
  OpenedImage v(fixture_image("ntfs/mftfrag"));
  ASSERT_TRUE(v.scan(u"C:", true));
  auto files = v.by_path(data_insert_file);
  // The extension records of $MFT belong to it, not to a file of the root.
  EXPECT_EQ(files.count("$MFT"), 0u);
  for (const auto& e : fixture_manifest("ntfs/mftfrag")) {
    SCOPED_TRACE(e.path);
    if (e.folder)
      continue;
    auto it = files.find(e.path);
    ASSERT_NE(it, files.end());
    EXPECT_EQ(v.host.api.item_size(it->second.context), e.size);
  }
}

TEST(NtfsDeepRecords, RecycledItemsGetTheirFormerNames) {
  DamagedImage image("ntfs/basic", "recycled.img");
  DeepScan deep(image, 512);
  ASSERT_TRUE(deep.scan());
  auto files = deep.by_path(data_insert_file);
  struct Case {
    const char* recycled;
    int operation;
    std::u16string former_name;
  };
  const Case cases[] = {
      {"$RAB12CD.txt", data_update_file, u"notes.txt"},
      {"$REF34GH.docx", data_update_file, u"old report.docx"},
      {"$RXY56ZW", data_update_folder, u"alpha"},
  };
  const std::string bin = "$RECYCLE.BIN\\S-1-5-21-1004336348-1177238915-682003330-1001\\";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recycled);
    const Record* update = nullptr;
    for (const Record& r : deep.host.records)
      if (r.operation == c.operation && r.name == c.former_name)
        update = &r;
    ASSERT_NE(update, nullptr);
    if (c.operation != data_update_file)
      continue;
    for (const auto& e : fixture_manifest("ntfs/basic")) {
      if (e.path == bin + c.recycled) {
        EXPECT_EQ(deep.recover(update->context, "recycled"), e.sha256);
      }
    }
  }
}

constexpr uint64_t kCreation = 132223104000000000ull;

std::vector<uint8_t> resident_file(uint64_t own, uint64_t parent, const std::u16string& name, const std::string& data) {
  return RecordBuilder(own)
      .standard_information(kCreation)
      .file_name(parent, name)
      .resident(kData, std::vector<uint8_t>(data.begin(), data.end()))
      .bytes();
}

std::vector<uint8_t> folder_record(uint64_t own, uint64_t parent, const std::u16string& name) {
  return RecordBuilder(own, kRecordInUse | kRecordDirectory)
      .standard_information(kCreation)
      .file_name(parent, name)
      .bytes();
}

// Records whose sizes and offsets lie, each a different way.
std::vector<std::pair<const char*, std::vector<uint8_t>>> lying_records() {
  std::vector<std::pair<const char*, std::vector<uint8_t>>> out;
  auto variant = [&](const char* name, auto mutate) {
    std::vector<uint8_t> r = resident_file(60 + out.size(), 40, u"lie.txt", "lying data");
    mutate(r);
    out.emplace_back(name, std::move(r));
  };
  constexpr size_t kFirst = 0x38;  // the builder's first attribute
  variant("attribute length 0", [](auto& r) { store_le32(&r[kFirst + 4], 0); });
  variant("attribute length past the record", [](auto& r) { store_le32(&r[kFirst + 4], 0xFFFFFFF0); });
  variant("first attribute at the record's end", [](auto& r) { store_le16(&r[0x14], 1020); });
  variant("update sequence outside the record", [](auto& r) { store_le16(&r[4], 0xFFF0); });
  variant("torn second stride", [](auto& r) { store_le16(&r[1022], 0x1234); });
  variant("name longer than its attribute", [](auto& r) {
    // $STANDARD_INFORMATION (0x18 + 72 bytes) is followed by $FILE_NAME.
    r[kFirst + 0x18 + 72 + 0x18 + 0x40] = 0xFF;
  });
  variant("resident value past the record", [](auto& r) {
    const size_t data = kFirst + (0x18 + 72) + (0x18 + 0x42 + 2 * 7 + 2);
    store_le16(&r[data + 0x14], 0x3F0);
  });
  // Two records whose lists name each other for $DATA, neither holding it.
  out.emplace_back("lists naming each other", RecordBuilder(70, kRecordInUse, 1)
                                                  .standard_information(kCreation)
                                                  .file_name(40, u"loop.bin")
                                                  .attribute_list({{kData, 71, 0}})
                                                  .bytes());
  out.emplace_back("lists naming each other (2)",
                   RecordBuilder(71, kRecordInUse, 0, 70).attribute_list({{kData, 70, 0}}).bytes());
  return out;
}

TEST(NtfsDeepRecords, LyingRecordsEndThemselvesNotTheScan) {
  std::string bytes;
  auto add = [&](const std::vector<uint8_t>& r) { bytes.append(r.begin(), r.end()); };
  add(folder_record(40, 5, u"top"));
  add(resident_file(41, 40, u"before.txt", "before the lies"));
  for (const auto& [name, record] : lying_records())
    add(record);
  add(resident_file(42, 40, u"after.txt", "after the lies"));
  DamagedImage image(bytes, 1 << 20, "lying.img");
  DeepScan deep(image, 512);
  ASSERT_TRUE(deep.scan());
  auto files = deep.by_path(data_insert_file);
  const std::pair<const char*, const char*> kept[] = {{"top\\before.txt", "before the lies"},
                                                      {"top\\after.txt", "after the lies"}};
  for (const auto& [path, data] : kept) {
    SCOPED_TRACE(path);
    auto it = files.find(path);
    ASSERT_NE(it, files.end());
    EXPECT_EQ(it->second.status, directory_status_complete);
    const std::string destination = temp_dir() + "/kept";
    std::filesystem::remove(destination);
    ASSERT_TRUE(deep.host.api.recover_item(deep.handle, it->second.context, vq::text::from_utf8(destination).c_str()));
    std::ifstream in(destination);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), data);
  }
}

TEST(NtfsDeepRecords, FoldersTakeTheStatusOfTheChainTheyHangFrom) {
  // "middle" was moved into "top", made after it; "bottom" lies in "middle".
  std::string bytes;
  // "orphan" lies in a folder whose record was never found.
  for (const auto& r : {folder_record(70, 5, u"top"), folder_record(64, 70, u"middle"),
                        folder_record(80, 64, u"bottom"), resident_file(90, 80, u"f.txt", "deep inside"),
                        folder_record(81, 999, u"orphan"), resident_file(91, 81, u"o.txt", "lost path")})
    bytes.append(r.begin(), r.end());
  DamagedImage image(bytes, 1 << 20, "chain.img");
  DeepScan deep(image, 512);
  ASSERT_TRUE(deep.scan());
  auto folders = deep.by_path(data_insert_folder);
  for (const char* path : {"top", "top\\middle", "top\\middle\\bottom"}) {
    SCOPED_TRACE(path);
    auto it = folders.find(path);
    ASSERT_NE(it, folders.end());
    EXPECT_EQ(it->second.status, directory_status_complete);
  }
  ASSERT_TRUE(folders.count("orphan"));
  EXPECT_EQ(folders.at("orphan").status, directory_status_path_lost);
  auto files = deep.by_path(data_insert_file);
  struct Case {
    const char* path;
    int status;
  };
  for (const Case& c : {Case{"top\\middle\\bottom\\f.txt", directory_status_complete},
                        Case{"orphan\\o.txt", directory_status_path_lost}}) {
    SCOPED_TRACE(c.path);
    auto it = files.find(c.path);
    ASSERT_NE(it, files.end());
    EXPECT_EQ(it->second.status, c.status);
  }
}

// Records of every kind the collector follows, with random bytes changed:
// scans, extents and recoveries stay inside their buffers (the sanitizer
// build checks) and end.
TEST(NtfsDeepRecords, DamagedRecordsAreReadWithinTheirBytes) {
  std::string bytes;
  auto add = [&](const std::vector<uint8_t>& r) { bytes.append(r.begin(), r.end()); };
  add(folder_record(40, 5, u"top"));
  add(resident_file(41, 40, u"small.txt", "resident bytes"));
  add(RecordBuilder(42)
          .standard_information(kCreation)
          .file_name(40, u"large.bin")
          .nonresident(kData, join({encode_run(2, 100), encode_run(1, 20)}), 3 * 4096, 0, 0)
          .bytes());
  add(RecordBuilder(43, kRecordInUse, 1)
          .standard_information(kCreation)
          .file_name(40, u"listed.bin")
          .attribute_list({{kData, 44, 0}})
          .bytes());
  add(RecordBuilder(44, kRecordInUse, 0, 43).resident(kData, {'x', 'y', 'z'}).bytes());
  for (const auto& [name, record] : lying_records())
    add(record);
  const std::string original = bytes;
  std::mt19937 random(1140);
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    // Round 0 is as built: it must recover what the others damage.
    std::string damaged = original;
    for (int k = 0; round > 0 && k < 12; ++k)
      damaged[random() % damaged.size()] = static_cast<char>(random());
    DamagedImage image(damaged, 1 << 20, "mutated.img");
    DeepScan deep(image, 512);
    ASSERT_TRUE(deep.scan());
    int index = 0;
    for (const Record& r : deep.host.records) {
      if (r.operation != data_insert_file)
        continue;
      extents_json(deep.host, deep.handle, r.context);
      const std::string sha = deep.recover(r.context, "m" + std::to_string(index++));
      if (round == 0 && (r.name == u"small.txt" || r.name == u"listed.bin")) {
        EXPECT_NE(sha, "failed");
      }
    }
    if (round == 0) {
      auto files = deep.by_path(data_insert_file);
      for (const char* path : {"top\\small.txt", "top\\large.bin", "top\\listed.bin"})
        EXPECT_TRUE(files.count(path)) << path;
    }
  }
}

TEST(NtfsDeepRecords, ListsThatNameEachOtherAreFollowedOnce) {
  auto records = lying_records();
  std::map<uint64_t, std::vector<uint8_t>> by_number{{70, records[records.size() - 2].second},
                                                     {71, records.back().second}};
  int reads = 0;
  record_source source = [&](uint64_t n, std::vector<uint8_t>* out, uint64_t* offset, int*) {
    ++reads;
    auto it = by_number.find(n);
    if (it == by_number.end())
      return false;
    *out = it->second;
    *offset = n * 1024;
    return true;
  };
  volume_io io;
  io.geometry.cluster_bytes = 4096;
  io.geometry.total_clusters = 256;
  io.geometry.volume_bytes = 1 << 20;
  write_buffer_info buffer(16);
  EXPECT_EQ(read_record_data(io, source, 70, 16, append_sink, &buffer, nullptr, nullptr), 0u);
  EXPECT_EQ(reads, 2);
  resident_place place;
  EXPECT_FALSE(locate_resident_data(io, source, 70, nullptr, &place));
}

// A file whose last run is a hole comes back at its full size, the hole as
// zeros.
TEST(NtfsDeepRecords, AFileEndingInAHoleKeepsItsLength) {
  constexpr uint64_t kCluster = 4096;
  std::string bytes;
  // A plain file of two clusters first: it tells the cluster size.
  for (const auto& r : {folder_record(40, 5, u"top"),
                        RecordBuilder(41)
                            .standard_information(kCreation)
                            .file_name(40, u"plain.bin")
                            .nonresident(kData, encode_run(2, 120), 2 * kCluster, 0, 1)
                            .bytes(),
                        RecordBuilder(42)
                            .standard_information(kCreation)
                            .file_name(40, u"tail.bin")
                            .nonresident(kData, join({encode_run(1, 100), encode_run(2, 0, true)}), 3 * kCluster, 0, 2)
                            .bytes()})
    bytes.append(r.begin(), r.end());
  DamagedImage image(bytes, 1 << 20, "tail.img");
  const std::string data(kCluster, 'd');
  write_bytes(image.fd, 100 * kCluster, data);
  DeepScan deep(image, 512);
  ASSERT_TRUE(deep.scan());
  auto files = deep.by_path(data_insert_file);
  auto it = files.find("top\\tail.bin");
  ASSERT_NE(it, files.end());
  const std::string destination = temp_dir() + "/tail.bin";
  std::filesystem::remove(destination);
  ASSERT_TRUE(deep.host.api.recover_item(deep.handle, it->second.context, vq::text::from_utf8(destination).c_str()));
  std::ifstream in(destination, std::ios::binary);
  const std::string recovered(std::istreambuf_iterator<char>(in), {});
  ASSERT_EQ(recovered.size(), 3 * kCluster);
  EXPECT_TRUE(recovered == data + std::string(2 * kCluster, '\0'));
}

}  // namespace
}  // namespace kr::ntfs::testing
