// The FAT collector of the deep scan on hand-built directory sectors: what
// one sector's entries become, when a sector goes on with the one before,
// how folders are linked and placed at the end, and what is reported.

#include "engine/fat/fat_sector_records.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "engine/core/copy.h"
#include "engine/testing/fake_host.h"
#include "engine/testing/fixtures.h"
#include "engine/testing/test_volume.h"
#include "platform/compiler/container_warnings.h"
#include "platform/text/utf.h"
#include "platform/text/wformat.h"

namespace kr {
namespace {

using testing::FakeHost;
using testing::TestVolume;

std::string le16(uint16_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string le32(uint32_t v) { return le16(static_cast<uint16_t>(v)) + le16(static_cast<uint16_t>(v >> 16)); }

// An 8.3 entry: `name` is the 11 bytes of name and extension.
std::string short_entry(const std::string& name, uint8_t attributes, uint32_t cluster, uint32_t size = 0) {
  std::string e = name;
  e.resize(11, ' ');
  e += static_cast<char>(attributes);
  e += std::string(8, '\0');  // case flags, creation, access
  e += le16(static_cast<uint16_t>(cluster >> 16)) + le32(0) + le16(static_cast<uint16_t>(cluster)) + le32(size);
  return e;
}

std::string dot(uint32_t cluster) { return short_entry(".", 0x10, cluster); }
std::string dotdot(uint32_t cluster) { return short_entry("..", 0x10, cluster); }
std::string file(const std::string& name, uint32_t cluster, uint32_t size) {
  return short_entry(name, 0x20, cluster, size);
}

// The checksum a long name carries of its 8.3 entry's 11 name bytes.
uint8_t checksum_of(const std::string& short_name) {
  std::string name = short_name;
  name.resize(11, ' ');
  uint8_t sum = 0;
  for (char c : name)
    sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + static_cast<uint8_t>(c));
  return sum;
}

// One long-name entry with 13 characters of `part` (shorter parts end with
// a zero, then 0xFFFF).
std::string long_entry(uint8_t sequence, std::u16string part, uint8_t checksum = 0) {
  if (part.size() < 13)
    part += u'\0';
  part.resize(13, u'\xFFFF');
  auto chars = [&](size_t from, size_t count) {
    std::string out;
    for (size_t i = from; i < from + count; ++i)
      out += le16(part[i]);
    return out;
  };
  return std::string(1, static_cast<char>(sequence)) + chars(0, 5) + "\x0F" + std::string(1, '\0') +
         static_cast<char>(checksum) + chars(5, 6) + le16(0) + chars(11, 2);
}

// The long-name entries of `name` in disk order (last piece first), for the
// 8.3 entry named `short_name`.
std::vector<std::string> long_name(const std::u16string& name, const std::string& short_name) {
  const size_t pieces = (name.size() + 12) / 13;
  std::vector<std::string> out;
  for (size_t k = pieces; k > 0; --k) {
    uint8_t sequence = static_cast<uint8_t>(k | (k == pieces ? 0x40 : 0));
    out.push_back(long_entry(sequence, name.substr((k - 1) * 13, 13), checksum_of(short_name)));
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

const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// An image file of `bytes` and a volume of the given kind over it (clusters
// of 4096 bytes from its start, for the volume's own arithmetic).
struct Volume {
  explicit Volume(const std::string& content, int kind = fs_kind_fat32)
      : fd(::open(testing::write_temp_file("image", content).c_str(), O_RDONLY | O_CLOEXEC)),
        volume(fd, 0, 4096, 512, content.size(), kind) {}
  ~Volume() { ::close(fd); }
  int fd;
  TestVolume volume;
};

deep_sector at(const std::string& s, uint64_t offset, bool follows) {
  return {{bytes(s), s.size()}, 512, offset, offset, follows};
}

std::u16string names_of(const tagFolderInfo::file_map& files) {
  std::u16string out;
  for (auto& [name, f] : files)
    out += (out.empty() ? u"" : u"|") + *name;
  return out;
}

TEST(FatSectorParse, DotAndDotDotStartAFolderNamedAfterItsSector) {
  Volume v(std::string(0x41000, '\0'));
  fat_sector_records c(v.volume);
  EXPECT_TRUE(c.parse_sector(bytes(sector({dot(0x1234), dotdot(0x1200)})), 512, 0x40000));
  ASSERT_EQ(c.folders_by_cluster().count(0x1234), 1u);
  const fat_folderinfo2& f = *c.folders_by_cluster().at(0x1234);
  EXPECT_EQ(*f.name, u"Dir200");
  EXPECT_EQ(f.dot_cluster, 0x1234u);
  EXPECT_EQ(f.dotdot_cluster, 0x1200u);
  EXPECT_EQ(f.source_offset, 0x40000u);
  EXPECT_EQ(c.current().get(), &f);
}

TEST(FatSectorParse, LongNamesTakeTheShortExtensionWhenTheyLackIt) {
  struct Case {
    const char* label;
    std::u16string long_name;
    std::string short_name;
    std::u16string expected;
  };
  const Case cases[] = {
      {"no extension", u"report", "REPORT~1TXT", u"report.txt"},
      {"a shorter one", u"a.tx", "A~1     TXT", u"a.tx.txt"},
      {"the same, other case", u"photo.JPG", "PHOTO   JPG", u"photo.JPG"},
      {"a longer one starting with it", u"page.html", "PAGE~1  HTM", u"page.html"},
      {"none in the short name", u"notes", "NOTES      ", u"notes"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    Volume v(std::string(4096, '\0'));
    fat_sector_records c(v.volume);
    std::vector<std::string> entries{dot(5), dotdot(0)};
    for (const std::string& e : long_name(k.long_name, k.short_name))
      entries.push_back(e);
    entries.push_back(file(k.short_name, 9, 10));
    ASSERT_TRUE(c.parse_sector(bytes(sector(entries)), 512, 0));
    EXPECT_EQ(names_of(c.folders_by_cluster().at(5)->files), k.expected);
  }
}

// A long name is used only when it is whole: every ordinal from the one
// marked last down to 1, each with the checksum of its 8.3 entry. Deleted
// entries have lost their ordinals and the first byte of their 8.3 name: the
// checksum still tells that byte, and the name is whole when its first entry
// holds its end or it ends with the 8.3 extension. Anything else takes the
// 8.3 name, as the quick scan decodes it.
TEST(FatSectorParse, AnIncompleteLongNameGivesWayToThe83Name) {
  const std::string kShort = "DEBIAN~1JPG";
  const std::string kDeleted = "\xE5" + kShort.substr(1);
  const uint8_t sum = checksum_of(kShort);
  // GCC 12 at -O3 sees std::string's copy pass a bound its own size check rules out.
  VQ_CONTAINER_WARNINGS_OFF
  auto deleted = [](std::string entry) { return entry.replace(0, 1, "\xE5"); };
  VQ_CONTAINER_WARNINGS_ON
  struct Case {
    const char* label;
    std::vector<std::string> entries;
    std::u16string expected;
  };
  const Case cases[] = {
      {"whole",
       {long_entry(0x42, u"pg", sum), long_entry(0x01, u"debian_logo.j", sum), file(kShort, 9, 1)},
       u"debian_logo.jpg"},
      {"its last entries lost", {long_entry(0x01, u"debian_logo.j", sum), file(kShort, 9, 1)}, u"DEBIAN~1.JPG"},
      {"an ordinal missing",
       {long_entry(0x43, u"x", sum), long_entry(0x01, u"debian_logo.j", sum), file(kShort, 9, 1)},
       u"DEBIAN~1.JPG"},
      {"the checksum of another entry",
       {long_entry(0x42, u"pg", 0x11), long_entry(0x01, u"debian_logo.j", 0x11), file(kShort, 9, 1)},
       u"DEBIAN~1.JPG"},
      {"checksums that disagree",
       {long_entry(0x42, u"pg", 0x11), long_entry(0x01, u"debian_logo.j", sum), file(kShort, 9, 1)},
       u"DEBIAN~1.JPG"},
      {"deleted, whole",
       {deleted(long_entry(0x42, u"pg", sum)), deleted(long_entry(0x01, u"debian_logo.j", sum)), file(kDeleted, 9, 1)},
       u"debian_logo.jpg"},
      {"deleted, its last entries lost",
       {deleted(long_entry(0x01, u"debian_logo.j", sum)), file(kDeleted, 9, 1)},
       u"#EBIAN~1.JPG"},
      {"deleted, thirteen characters ending with the extension",
       {deleted(long_entry(0x01, u"debian_lo.jpg", checksum_of("DEBIAN~1JPG"))), file(kDeleted, 9, 1)},
       u"debian_lo.jpg"},
      {"deleted, the checksum of another entry",
       {deleted(long_entry(0x42, u"pg", 0x11)), deleted(long_entry(0x01, u"debian_logo.j", sum)), file(kDeleted, 9, 1)},
       u"#EBIAN~1.JPG"},
      {"a live 8.3 entry after deleted long-name entries",
       {deleted(long_entry(0x42, u"pg", sum)), deleted(long_entry(0x01, u"debian_logo.j", sum)), file(kShort, 9, 1)},
       u"DEBIAN~1.JPG"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    Volume v(std::string(4096, '\0'));
    fat_sector_records c(v.volume);
    std::vector<std::string> entries{dot(5), dotdot(0)};
    entries.insert(entries.end(), k.entries.begin(), k.entries.end());
    ASSERT_TRUE(c.parse_sector(bytes(sector(entries)), 512, 0));
    EXPECT_EQ(names_of(c.folders_by_cluster().at(5)->files), k.expected);
  }

  // Cut at a sector boundary: the sector with the folder's first entries and
  // the name's last piece was zeroed, so the driver hands over only the
  // next one, with the rest.
  Volume v(std::string(4096, '\0'));
  fat_sector_records c(v.volume);
  EXPECT_TRUE(c.take_sector(at(sector({long_entry(0x01, u"debian_logo.j", sum), file(kShort, 9, 1)}), 512, false)));
  EXPECT_EQ(names_of(c.current()->files), u"DEBIAN~1.JPG");
}

// Files met before any folder was opened are orphans; a "." entry never
// takes a long name that the sector before left open, and a run of long-name
// entries longer than any name starts again.
TEST(FatSectorParse, EntriesOutsideFoldersAndStrayLongNames) {
  Volume v(std::string(4096, '\0'));
  fat_sector_records c(v.volume);
  EXPECT_TRUE(c.parse_sector(bytes(sector({file("LOOSE   TXT", 7, 3)})), 512, 0));
  EXPECT_EQ(names_of(c.orphan_files()), u"LOOSE.TXT");

  std::vector<std::string> tail;
  for (int i = 0; i < 16; ++i)
    tail.push_back(long_entry(static_cast<uint8_t>(i + 1), u"abcdefghijklm"));
  c.parse_sector(bytes(sector(tail)), 512, 512);
  EXPECT_TRUE(c.parse_sector(bytes(sector({dot(30), dotdot(0)})), 512, 1024));
  ASSERT_EQ(c.folders_by_cluster().count(30), 1u);
  EXPECT_EQ(*c.folders_by_cluster().at(30)->name, u"Dir2");

  std::vector<std::string> endless;
  for (int i = 0; i < 15; ++i)
    endless.push_back(long_entry(1, u"abcdefghijklm"));
  c.parse_sector(bytes(sector(endless)), 512, 1536);
  c.parse_sector(bytes(sector(endless)), 512, 2048);
  ASSERT_TRUE(c.parse_sector(bytes(sector({file("ABCDEF~1BIN", 8, 1)})), 512, 2560));
  for (auto& [name, f] : c.folders_by_cluster().at(30)->files)
    EXPECT_LE(name->size(), 255u + 13u + 4u) << vq::text::to_utf8(*name);
}

// A name whose long-name entries fill a sector goes on in the next sector:
// the parse keeps the sector, and the next one continues it when its first
// entry is the next long-name piece or the matching 8.3 entry.
TEST(FatSectorParse, ALongNameGoesOnInTheNextSector) {
  std::u16string name;
  for (int i = 0; i < 16; ++i)
    name += u"abcdefghijklm";
  name += u"abcdefghi.txt";
  std::vector<std::string> entries = long_name(name, "ABCDEF~1TXT");  // 17 full entries
  std::vector<std::string> first(entries.begin(), entries.begin() + 16);
  Volume v(std::string(8192, '\0'));
  fat_sector_records c(v.volume);
  EXPECT_TRUE(c.parse_sector(bytes(sector(first)), 512, 0));

  struct Case {
    const char* label;
    std::string first_entry;
    bool continues;
  };
  const Case cases[] = {
      {"the next piece", entries[16], true},
      {"a piece out of order", long_entry(5, u"abcdefghijklm"), false},
      {"the first piece of another name", long_entry(0x41, u"x"), false},
      {"the matching 8.3 entry", file("ABCDEF~1TXT", 9, 1), true},
      {"another 8.3 entry", file("OTHER   TXT", 9, 1), false},
      {"an 8.3 entry with another extension", file("ABCDEF~1BIN", 9, 1), false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    EXPECT_EQ(c.continues_pending_entry(bytes(sector({k.first_entry})), 512), k.continues);
  }

  // Taken by the collector after a gap: no lost folder opens in between, so
  // the file keeps its whole name.
  std::string next = sector({entries[16], file("ABCDEF~1TXT", 9, 1)});
  EXPECT_TRUE(c.take_sector(at(next, 4096, false)));
  EXPECT_EQ(names_of(c.orphan_files()), name);
}

// Folders whose ".." clusters lead round in a circle: of each circle the
// link of the highest cluster is refused, so that folder heads a tree and
// every folder and file is reported once.
TEST(FatSectorFinish, AFolderNeverBecomesItsOwnAncestor) {
  struct Case {
    const char* label;
    std::vector<std::pair<uint32_t, uint32_t>> dot_dotdot;  // one sector each
    std::map<uint32_t, uint32_t> parents;                   // the links made; 0 heads a tree
  };
  const Case cases[] = {
      {"its own parent", {{12, 12}}, {{12, 0}}},
      {"two pointing at each other", {{10, 11}, {11, 10}}, {{10, 11}, {11, 0}}},
      {"a ring with a tail", {{5, 8}, {6, 5}, {7, 6}, {8, 7}, {9, 7}}, {{5, 8}, {6, 5}, {7, 6}, {8, 0}, {9, 7}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    FakeHost host;
    ASSERT_EQ(host.initialize(), 1);
    Volume v(std::string(0x10000, '\0'));
    fat_sector_records c(v.volume);
    std::map<std::u16string, int> expected;
    for (auto [dot_cluster, dotdot_cluster] : k.dot_dotdot) {
      // GCC 12 at -O3 sees std::string's copy pass a bound its own size check rules out.
      VQ_CONTAINER_WARNINGS_OFF
      const std::string name = "F" + std::to_string(dot_cluster);
      VQ_CONTAINER_WARNINGS_ON
      std::string short_name = name;
      short_name.resize(8, ' ');
      const uint64_t offset = uint64_t{0x1000} * dot_cluster;
      c.parse_sector(bytes(sector({dot(dot_cluster), dotdot(dotdot_cluster), file(short_name + "TXT", 20, 1)})), 512,
                     offset);
      expected[vq::text::from_utf8(name + ".TXT")] = 1;
      expected[vq::text::wformat(u"Dir%x", offset / 512)] = 1;
    }
    c.finish();
    std::map<std::u16string, int> reported;
    for (const testing::Record& r : host.records)
      ++reported[r.name];
    EXPECT_EQ(reported, expected);
    std::map<uint32_t, uint32_t> parents;
    for (auto& [cluster, f] : c.folders_by_cluster()) {
      auto* parent = dynamic_cast<fat_folderinfo2*>(f->parent.lock().get());
      parents[static_cast<uint32_t>(cluster)] = parent ? static_cast<uint32_t>(parent->dot_cluster) : 0;
      EXPECT_TRUE(testing::reaches_top(f, c.folders_by_cluster().size())) << cluster;
    }
    EXPECT_EQ(parents, k.parents);
    EXPECT_TRUE(host.logged(u"lead back to themselves"));
  }
}

// Two folders place every cluster: clusters 10 and 12 eight sectors apart
// make clusters of 4096 bytes. With one folder only a FAT volume places
// clusters (by its own geometry); elsewhere the items are listed, but their
// recovery fails and they have no extents.
TEST(FatSectorFinish, ClustersArePlacedByTwoFoldersOrOnlyByAFatVolume) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  std::string image(0x20000, '\0');
  image.replace(0x4000, 6, "first!");
  Volume two(image);
  fat_sector_records c(two.volume);
  c.parse_sector(bytes(sector({dot(10), dotdot(0), file("DATA    BIN", 11, 6)})), 512, 0x1000);
  c.parse_sector(bytes(sector({dot(12), dotdot(0)})), 512, 0x3000);
  c.finish();
  EXPECT_EQ(c.cluster_bytes(), 4096u);
  EXPECT_EQ(c.cluster_offset(13), 0x4000u);
  const auto& data = c.folders_by_cluster().at(10)->files.begin()->second;
  data->runs[0].start = 13;
  std::string extents;
  c.extents_json(*data, &extents);
  EXPECT_EQ(extents, "{\"o\":16384, \"l\":6}");

  struct Case {
    const char* label;
    int kind;
    bool placed;
  };
  for (const Case& k : {Case{"FAT32", fs_kind_fat32, true}, Case{"NTFS", fs_kind_ntfs, false},
                        Case{"raw region", fs_kind_none, false}}) {
    SCOPED_TRACE(k.label);
    host.clear();
    Volume one(image, k.kind);
    fat_sector_records only(one.volume);
    only.parse_sector(bytes(sector({dot(10), dotdot(0), file("DATA    BIN", 3, 6)})), 512, 0x1000);
    only.finish();
    ASSERT_EQ(host.records_with(data_insert_file).size(), 1u);
    tagFileInfo& item = *only.folders_by_cluster().at(10)->files.begin()->second;
    std::string out_path = testing::temp_dir() + "/out-" + std::to_string(k.kind);
    int out = ::open(out_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    int error = 0;
    EXPECT_EQ(only.recover_file(item, out, &error), k.placed);
    ::close(out);
    std::string extents_text;
    only.extents_json(item, &extents_text);
    if (k.placed) {
      EXPECT_EQ(extents_text, "{\"o\":12288, \"l\":6}");
    } else {
      EXPECT_EQ(error, ENXIO);
      EXPECT_EQ(extents_text, "");
    }
  }
}

TEST(FatSectorFinish, WhatIsReportedAndWithWhichStatus) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  Volume v(std::string(0x10000, '\0'));
  {
    // Without a "." entry nothing is reported at all.
    fat_sector_records c(v.volume);
    c.take_sector(at(sector({file("LOOSE   TXT", 7, 3)}), 0x800, false));
    c.finish();
    EXPECT_TRUE(host.records.empty());
  }
  struct Case {
    const char* label;
    uint8_t attributes;
    int status;
  };
  for (const Case& k :
       {Case{"hidden system", 0x16, directory_status_complete}, Case{"plain", 0x10, directory_status_path_lost}}) {
    SCOPED_TRACE(k.label);
    host.clear();
    fat_sector_records c(v.volume);
    c.take_sector(at(sector({short_entry("$RECYCLEBIN", k.attributes, 6)}), 0x800, false));
    c.take_sector(at(sector({dot(6), dotdot(0), file("INSIDE  TXT", 9, 1)}), 0x1000, false));
    c.take_sector(at(sector({dot(7), dotdot(0)}), 0x2000, false));
    c.take_sector(at(sector({file("LOOSE   TXT", 8, 1)}), 0x3000, false));
    c.finish();
    std::map<std::u16string, std::pair<int, void*>> reported;
    for (const testing::Record& r : host.records)
      reported[r.name] = {r.status, r.parent_context};
    EXPECT_EQ(reported[u"$RECYCLE.BIN"].first, k.status);
    EXPECT_EQ(reported[u"INSIDE.TXT"].first, k.status);
    // A file found in a lost folder opened at a gap stays in it.
    EXPECT_EQ(reported[u"LOOSE.TXT"].first, directory_status_path_lost);
    EXPECT_EQ(reported.count(u"Dir18"), 1u);
    EXPECT_EQ(host.records.size(), 5u);
  }
}

}  // namespace
}  // namespace kr
