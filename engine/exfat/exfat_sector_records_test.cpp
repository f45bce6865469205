// The exFAT collector of the deep scan on hand-built sectors: sets across
// sectors, the folder-entry map, and the geometry estimates.

#include "engine/exfat/exfat_sector_records.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "engine/testing/fake_host.h"
#include "engine/testing/fixtures.h"
#include "engine/testing/test_volume.h"
#include "platform/compiler/container_warnings.h"
#include "platform/text/utf.h"

namespace kr {
namespace {

using testing::TestVolume;

std::string le16(uint16_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string le32(uint32_t v) { return le16(static_cast<uint16_t>(v)) + le16(static_cast<uint16_t>(v >> 16)); }
std::string le64(uint64_t v) { return le32(static_cast<uint32_t>(v)) + le32(static_cast<uint32_t>(v >> 32)); }

// The entries of one set: file, stream extension (contiguous), names.
std::vector<std::string> entry_set(const std::u16string& name, uint32_t cluster, uint64_t size,
                                   uint16_t attributes = 0x20) {
  const size_t name_entries = (name.size() + 14) / 15;
  std::vector<std::string> out;
  // GCC 12 at -O3 sees std::string's copy pass a bound its own size check rules out.
  VQ_CONTAINER_WARNINGS_OFF
  std::string file = "\x85" + std::string(1, static_cast<char>(1 + name_entries)) + le16(0) + le16(attributes);
  VQ_CONTAINER_WARNINGS_ON
  file.resize(32, '\0');
  out.push_back(file);
  std::string stream = std::string("\xC0\x03", 2) + '\0' + static_cast<char>(name.size()) + le32(0) + le64(size) +
                       le32(0) + le32(cluster) + le64(size);
  out.push_back(stream);
  for (size_t k = 0; k < name_entries; ++k) {
    std::string entry = std::string("\xC1", 1) + '\0';
    for (size_t i = 0; i < 15; ++i)
      entry += le16(k * 15 + i < name.size() ? name[k * 15 + i] : 0);
    out.push_back(entry);
  }
  return out;
}

std::string sector(const std::vector<std::string>& entries) {
  std::string s;
  for (const std::string& e : entries)
    s += e;
  s.resize(512, '\0');
  return s;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Volume {
  explicit Volume(uint64_t volume_bytes)
      : fd(::open(testing::write_temp_file("image", std::string(4096, '\0')).c_str(), O_RDONLY | O_CLOEXEC)),
        volume(fd, 0, 512, 512, volume_bytes, fs_kind_none) {}
  ~Volume() { ::close(fd); }
  int fd;
  TestVolume volume;
};

void take(exfat_sector_records& c, const std::string& s, uint64_t offset) {
  c.take_sector({{reinterpret_cast<const uint8_t*>(s.data()), s.size()}, 512, offset, offset, false});
}

std::vector<std::u16string> files_of(const tagFolderInfo& folder) {
  std::vector<std::u16string> names;
  for (auto& [name, f] : folder.files)
    names.push_back(*name);
  return names;
}

// A set cut off at a sector's end is completed by the sector right after it,
// and by no other. Runs count sectors: 1000 bytes from cluster 9 is {9, 2}.
TEST(ExfatSectorParse, ASetCutOffGoesOnOnlyInTheNextSector) {
  std::vector<std::string> set = entry_set(u"notes.txt", 9, 1000);
  std::vector<std::string> head(14, std::string(32, '\0'));  // unused slots
  const std::string first = sector(head + std::vector<std::string>{set[0], set[1]});
  const std::string second = sector({set[2]});
  struct Case {
    const char* label;
    uint64_t second_at;
    std::vector<std::u16string> completed;
  };
  for (const Case& k : {Case{"adjacent", 0x1200, {u"notes.txt"}}, Case{"after a gap", 0x1400, {}}}) {
    SCOPED_TRACE(k.label);
    Volume v(0x10000);
    exfat_sector_records c(v.volume);
    take(c, first, 0x1000);
    take(c, second, k.second_at);
    ASSERT_EQ(c.lost_folders().size(), 2u);
    const auto& folder = *c.lost_folders().at(k.second_at);
    EXPECT_EQ(*folder.name, k.second_at == 0x1200 ? u"Dir9" : u"Dira");
    EXPECT_EQ(files_of(folder), k.completed);
    for (auto& [name, f] : folder.files) {
      EXPECT_EQ(f->origin, kOriginExfatCollector);
      ASSERT_EQ(f->runs.size(), 1u);
      EXPECT_EQ(f->runs[0].start, 9u);
      EXPECT_EQ(f->runs[0].count, 2u);
    }
  }
}

TEST(ExfatSectorParse, ALaterSetOfASystemNameNeverDisplacesAnEarlierOne) {
  struct Case {
    const char* label;
    std::u16string later;
    std::u16string kept;
  };
  const Case cases[] = {
      {"Recovery", u"Recovery", u"first"},
      {"recovery in another case", u"recovery", u"first"},
      {"EDP", u"EDP", u"first"},
      {"any other name", u"second", u"second"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    Volume v(0x10000);
    exfat_sector_records c(v.volume);
    take(c, sector(entry_set(u"first", 40, 512, 0x10) + entry_set(k.later, 40, 512, 0x10)), 0x1000);
    ASSERT_EQ(c.folder_entries().size(), 1u);
    EXPECT_EQ(*c.folder_entries().at(40)->name, k.kept);
  }
}

// Directory entries at clusters 10 and 20 and lost folders at sectors 2080
// and 2160: only 8 sectors per cluster with cluster 2 at sector 2016 put
// each entry on a folder. A stopped scan gives the search up.
TEST(ExfatGeometry, DirectoryEntriesThatLandOnLostFoldersPlaceTheClusters) {
  for (bool stopped : {false, true}) {
    SCOPED_TRACE(stopped ? "stopped" : "running");
    Volume v(uint64_t{8} << 20);
    testing::TestController ctl;
    ctl.cancelled = stopped;
    v.volume.set_controllers(&ctl, &ctl);
    exfat_sector_records c(v.volume);
    take(c, sector(entry_set(u"ten", 10, 4096, 0x10)), 2080 * 512);
    take(c, sector(entry_set(u"twenty", 20, 4096, 0x10)), 2160 * 512);
    EXPECT_EQ(c.estimate_geometry(), !stopped);
    if (!stopped) {
      EXPECT_EQ(c.sectors_per_cluster(), 8u);
      EXPECT_EQ(c.heap_offset(), 2016u);
      EXPECT_EQ(c.cluster_offset(10), uint64_t{1064960});
    }
    EXPECT_EQ(c.cluster_offset(1), std::nullopt);
  }
}

// Two carved jpg files 65536 bytes apart and two jpg entries two clusters
// apart: clusters of 64 sectors, cluster 2 at sector 14208.
TEST(ExfatGeometry, CarvedFilesOfOneKindPlaceTheClusters) {
  Volume v(uint64_t{32} << 20);
  exfat_sector_records c(v.volume);
  carved_file_map carved;
  for (uint64_t offset : {uint64_t{10485760}, uint64_t{10551296}}) {
    auto f = testing::plain_file(u"x.jpg", 4096);
    f->runs.push_back({offset, 4096});
    carved.emplace(f->name, f);
  }
  c.use_carved_files(&carved);
  take(c, sector(entry_set(u"a.jpg", 100, 4096) + entry_set(u"b.jpg", 102, 4096)), 0x100000);
  ASSERT_TRUE(c.estimate_geometry());
  EXPECT_EQ(c.sectors_per_cluster(), 64u);
  EXPECT_EQ(c.heap_offset(), 14208u);
  EXPECT_EQ(c.cluster_offset(100), uint64_t{10485760});
}

// Clusters of 8 sectors from sector 2016. The sector at 2024 names
// "$RECYCLE.BIN" at cluster 10 (sector 2080) and "Docs" at cluster 20
// (sector 2160). The sector 2048 bytes into cluster 10 joins its folder; the
// one 4096 bytes in is cluster 11, a lost folder of its own. A hidden,
// system "$RECYCLE.BIN" is reported with status 1 though it lies in a lost
// folder; a plain one with 2.
TEST(ExfatFinish, SectorsOfOneClusterMergeAndTheRecycleBinKeepsItsStatus) {
  struct Case {
    const char* label;
    uint16_t attributes;
    int status;
  };
  for (const Case& k :
       {Case{"hidden system", 0x16, directory_status_complete}, Case{"plain", 0x10, directory_status_path_lost}}) {
    SCOPED_TRACE(k.label);
    testing::FakeHost host;
    ASSERT_EQ(host.initialize(), 1);
    Volume v(uint64_t{8} << 20);
    exfat_sector_records c(v.volume);
    take(c, sector(entry_set(u"$RECYCLE.BIN", 10, 4096, k.attributes) + entry_set(u"Docs", 20, 4096, 0x10)),
         2024 * 512);
    take(c, sector(entry_set(u"a.txt", 30, 100)), 2080 * 512);
    take(c, sector(entry_set(u"b.txt", 31, 100)), 2084 * 512);
    take(c, sector(entry_set(u"c.txt", 32, 100)), 2088 * 512);
    take(c, sector(entry_set(u"d.txt", 33, 100)), 2160 * 512);
    c.finish();
    ASSERT_EQ(c.sectors_per_cluster(), 8u);
    std::map<std::u16string, int> count;
    std::map<std::u16string, std::pair<int, void*>> reported;
    std::map<void*, std::u16string> folder_names;
    for (const testing::Record& r : host.records) {
      ++count[r.name];
      reported[r.name] = {r.status, r.parent_context};
      if (r.operation == data_insert_folder)
        folder_names[r.context] = r.name;
    }
    for (auto& [name, n] : count)
      EXPECT_EQ(n, 1) << vq::text::to_utf8(name);
    EXPECT_EQ(folder_names[reported[u"a.txt"].second], u"$RECYCLE.BIN");
    EXPECT_EQ(folder_names[reported[u"b.txt"].second], u"$RECYCLE.BIN");
    EXPECT_EQ(folder_names[reported[u"c.txt"].second], u"Dir828");
    EXPECT_EQ(folder_names[reported[u"d.txt"].second], u"Docs");
    EXPECT_EQ(folder_names[reported[u"$RECYCLE.BIN"].second], u"Dir7e8");
    EXPECT_EQ(folder_names[reported[u"Docs"].second], u"Dir7e8");
    EXPECT_EQ(reported[u"$RECYCLE.BIN"].first, k.status);
    EXPECT_EQ(reported[u"a.txt"].first, k.status);
    EXPECT_EQ(reported[u"Docs"].first, directory_status_path_lost);
    EXPECT_EQ(reported[u"c.txt"].first, directory_status_path_lost);
  }
}

// Clusters of 8 sectors from sector 2016: the lost folders at sectors 2080
// and 2160 are clusters 10 and 20. Directory entries that lead round in a
// circle: of each circle the link of the highest cluster is refused, that
// folder heads a tree, and everything is reported once.
TEST(ExfatFinish, AFolderNeverBecomesItsOwnAncestor) {
  struct Case {
    const char* label;
    std::vector<std::string> at_2080, at_2160;
    std::map<std::u16string, std::u16string> parents;  // "" heads a tree
  };
  const std::vector<std::string> a = entry_set(u"a.txt", 30, 100), b = entry_set(u"b.txt", 31, 100);
  const std::vector<std::string> ten = entry_set(u"ten", 10, 4096, 0x10), twenty = entry_set(u"twenty", 20, 4096, 0x10);
  const Case cases[] = {
      {"two pointing at each other", twenty + a, ten + b, {{u"ten", u"twenty"}, {u"twenty", u""}}},
      {"its own parent", ten + a + twenty, b, {{u"ten", u""}, {u"twenty", u"ten"}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    testing::FakeHost host;
    ASSERT_EQ(host.initialize(), 1);
    Volume v(uint64_t{8} << 20);
    exfat_sector_records c(v.volume);
    take(c, sector(k.at_2080), 2080 * 512);
    take(c, sector(k.at_2160), 2160 * 512);
    c.finish();
    ASSERT_EQ(c.sectors_per_cluster(), 8u);
    std::map<std::u16string, int> count;
    for (const testing::Record& r : host.records)
      ++count[r.name];
    EXPECT_EQ(count, (std::map<std::u16string, int>{{u"a.txt", 1}, {u"b.txt", 1}, {u"ten", 1}, {u"twenty", 1}}));
    std::map<std::u16string, std::u16string> parents;
    for (auto& [offset, folder] : c.lost_folders()) {
      EXPECT_TRUE(testing::reaches_top(folder, c.lost_folders().size())) << offset;
      std::shared_ptr<tagFolderInfo> parent = folder->parent.lock();
      parents[*folder->name] = parent ? *parent->name : u"";
    }
    EXPECT_EQ(parents, k.parents);
    EXPECT_TRUE(host.logged(u"lead back to themselves"));
  }
}

}  // namespace
}  // namespace kr
