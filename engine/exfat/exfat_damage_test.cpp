// The basic fixture damaged byte by byte: boot sectors whose geometry cannot
// be trusted, a root whose FAT entry is free, allocation bitmaps that do not
// match the volume, cluster numbers outside the heap, and directories that
// lead back into each other.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "engine/core/le.h"
#include "engine/exfat/exfat_raw.h"
#include "engine/exfat/exfat_test_support.h"
#include "engine/testing/fixtures.h"
#include "platform/text/utf.h"

namespace kr::testing {
namespace {

using Damage = std::function<void(ExfatImage&)>;

ExfatImage::Set set_of(const ExfatImage& image, const std::u16string& path) {
  auto set = image.find(path);
  if (!set)
    ADD_FAILURE() << "no set for the path";
  return set.value_or(ExfatImage::Set{});
}

TEST(ExfatDamage, ImplausibleBootSectorsOpenAsRawRegions) {
  struct Case {
    const char* name;
    Damage damage;
    int kind;
  } cases[] = {
      {"sound", [](ExfatImage&) {}, fs_kind_exfat},
      {"65536-byte sectors", [](ExfatImage& i) { i.bytes[108] = 16; }, fs_kind_none},
      {"256-byte sectors", [](ExfatImage& i) { i.bytes[108] = 8; }, fs_kind_none},
      {"64 MiB clusters", [](ExfatImage& i) { i.bytes[109] = 17; }, fs_kind_none},
      {"no clusters", [](ExfatImage& i) { store_le32(&i.bytes[92], 0); }, fs_kind_none},
      {"FAT shorter than the clusters", [](ExfatImage& i) { store_le32(&i.bytes[84], 1); }, fs_kind_none},
      {"heap beyond the volume", [](ExfatImage& i) { store_le32(&i.bytes[92], 0x00FFFFFF); }, fs_kind_none},
      {"root cluster past the heap", [](ExfatImage& i) { store_le32(&i.bytes[96], i.cluster_count() + 2); },
       fs_kind_none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExfatImage image("exfat/basic");
    c.damage(image);
    ExfatVolume volume(image.write());
    ASSERT_TRUE(volume.opened());
    EXPECT_EQ(volume.host.api.fs_kind(volume.handle), c.kind);
  }
}

TEST(ExfatDamage, AllocationBitmapMustMatchTheClusterCount) {
  struct Case {
    const char* name;
    std::function<void(ExfatImage&, uint64_t entry)> damage;
    bool ok;
  } cases[] = {
      {"sound", [](ExfatImage&, uint64_t) {}, true},
      {"one byte short",
       [](ExfatImage& i, uint64_t e) { store_le64(&i.bytes[e + 24], (i.cluster_count() + 7) / 8 - 1); }, false},
      {"longer than its clusters", [](ExfatImage& i, uint64_t e) { store_le64(&i.bytes[e + 24], uint64_t{1} << 40); },
       false},
      {"first cluster past the heap",
       [](ExfatImage& i, uint64_t e) { store_le32(&i.bytes[e + 20], i.cluster_count() + 2); }, false},
      {"first cluster 0", [](ExfatImage& i, uint64_t e) { store_le32(&i.bytes[e + 20], 0); }, false},
      {"no bitmap entry", [](ExfatImage& i, uint64_t e) { i.bytes[e] = 0x01; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExfatImage image("exfat/basic");
    auto entry = image.root_entry(exfat::kTypeBitmap);
    ASSERT_TRUE(entry);
    c.damage(image, *entry);
    ExfatVolume volume(image.write());
    EXPECT_EQ(volume.scan(u"C:\\"), c.ok);
    if (!c.ok) {
      EXPECT_EQ(volume.host.host_errors(), std::vector<int>{host_error_exfat_bitmap});
      EXPECT_EQ(volume.host.notify_codes(), (std::vector<int>{smart_scan_start, smart_scan_abort}));
    }
  }
}

TEST(ExfatDamage, RootWhoseFatEntryIsFreeIsStillRead) {
  ExfatImage image("exfat/basic");
  image.set_fat(image.root_cluster(), 0);
  ExfatVolume volume(image.write());
  ASSERT_TRUE(volume.scan(u"C:\\"));
  auto files = volume.files();
  EXPECT_TRUE(files.count(u"C:\\a"));
  EXPECT_TRUE(files.count(u"C:\\Docs\\Reports\\2019\\summary.bin"));
}

TEST(ExfatDamage, RootChainLoopingOnItselfIsReadOnce) {
  ExfatImage image("exfat/basic");
  image.set_fat(image.root_cluster(), image.root_cluster());
  ExfatVolume volume(image.write());
  ASSERT_TRUE(volume.scan(u"C:\\"));
  int seen = 0;
  for (const Record& r : volume.host.records_with(data_insert_file))
    seen += r.name == u"a";
  EXPECT_EQ(seen, 1);
}

TEST(ExfatDamage, ClusterNumbersOutsideTheHeapReadNothingOutsideIt) {
  struct Case {
    const char* name;
    const char16_t* path;
    std::function<void(ExfatImage&)> damage;
    const char* extents;  // expected, or null for "any within the heap"
    bool recovers;
  } cases[] = {
      {"first cluster past the heap", u"photo.jpg",
       [](ExfatImage& i) { store_le32(&i.bytes[set_of(i, u"photo.jpg").stream + 20], i.cluster_count() + 2); }, "[]",
       false},
      {"first cluster far past the heap", u"photo.jpg",
       [](ExfatImage& i) { store_le32(&i.bytes[set_of(i, u"photo.jpg").stream + 20], 0xFFFFFFF0); }, "[]", false},
      {"contiguous run over the heap's end", u"photo.jpg",
       [](ExfatImage& i) { store_le32(&i.bytes[set_of(i, u"photo.jpg").stream + 20], i.cluster_count()); }, nullptr,
       false},
      // The chain ends at the bad link; like a deleted chained file, the
      // rest is read on from the first cluster, inside the volume.
      {"chain link past the heap", u"frag_a.bin",
       [](ExfatImage& i) { i.set_fat(set_of(i, u"frag_a.bin").first_cluster, i.cluster_count() + 100); }, nullptr,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExfatImage image("exfat/basic");
    c.damage(image);
    const uint64_t heap_end = image.cluster_offset(image.cluster_count() + 2);
    ExfatVolume volume(image.write());
    ASSERT_TRUE(volume.scan(u"C:\\"));
    void* context = volume.files().at(u"C:\\" + std::u16string(c.path)).context;
    char json[4096] = {};
    ASSERT_EQ(volume.host.api.item_extents_json(volume.handle, context, json, sizeof json), 0);
    if (c.extents) {
      EXPECT_STREQ(json, c.extents);
    } else {
      // Every run starts inside the heap and ends with it.
      for (const char* o = std::strstr(json, "\"o\":"); o; o = std::strstr(o + 1, "\"o\":"))
        EXPECT_LT(std::strtoull(o + 4, nullptr, 10), heap_end);
    }
    EXPECT_EQ(!volume.recover(context).empty(), c.recovers);
  }
}

// A DataLength no cluster heap can hold (prealloc.bin has 5000 valid bytes
// of 20000): the item is listed with it, its recovery writes the valid bytes
// and fails instead of writing zeros until the disk is full, keeping them
// under the partial name.
TEST(ExfatDamage, ALengthBeyondTheHeapKeepsOnlyTheValidBytes) {
  ExfatVolume sound(fixture_image("exfat/basic"));
  ASSERT_TRUE(sound.scan(u"C:\\"));
  std::ifstream in(sound.recover(sound.files().at(u"C:\\prealloc.bin").context, "sound"), std::ios::binary);
  const std::string valid = std::string(std::istreambuf_iterator<char>(in), {}).substr(0, 5000);

  ExfatImage image("exfat/basic");
  store_le64(&image.bytes[set_of(image, u"prealloc.bin").stream + 24], uint64_t{INT64_MAX});
  ExfatVolume volume(image.write());
  ASSERT_TRUE(volume.scan(u"C:\\"));
  void* context = volume.files().at(u"C:\\prealloc.bin").context;
  EXPECT_EQ(volume.host.api.item_size(context), uint64_t{INT64_MAX});
  const std::string out = temp_dir() + "/damaged.bin";
  EXPECT_FALSE(volume.host.api.recover_item(volume.handle, context, vq::text::from_utf8(out).c_str()));
  EXPECT_FALSE(std::ifstream(out).is_open()) << "a failed item keeps no file of its name";
  std::ifstream written(out + ".partial", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), valid);
}

TEST(ExfatDamage, DirectoriesLeadingBackIntoEachOtherAreWalkedOnce) {
  struct Case {
    const char* name;
    const char16_t* path;  // the set made into a directory
    bool to_root;          // pointing at the root, else at its own folder
  } cases[] = {
      {"deleted folder into itself", u"OldFolder\\old1.txt", false},
      {"deleted folder into the root", u"OldFolder\\old1.txt", true},
      {"live folder into the root", u"Docs\\readme.txt", true},
      {"live folder into itself", u"Docs\\readme.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExfatImage image("exfat/basic");
    std::u16string parent(c.path, std::u16string_view(c.path).find(u'\\'));
    ExfatImage::Set folder = set_of(image, parent);
    ExfatImage::Set set = set_of(image, c.path);
    image.bytes[set.file_entry + 4] |= 0x10;
    store_le32(&image.bytes[set.stream + 20], c.to_root ? image.root_cluster() : folder.first_cluster);
    store_le64(&image.bytes[set.stream + 8], image.cluster_bytes());
    store_le64(&image.bytes[set.stream + 24], image.cluster_bytes());
    ExfatVolume volume(image.write());
    ASSERT_TRUE(volume.scan(u"C:\\"));
    std::map<std::u16string, int> folders;
    for (const Record& r : volume.host.records_with(data_insert_folder))
      ++folders[r.name];
    EXPECT_LE(folders[u"old1.txt"] + folders[u"readme.txt"], 1);
    EXPECT_LE(folders[u"OldFolder"], 2);  // once, and once more below a folder into the root
    EXPECT_LE(volume.host.records.size(), 200u);
  }
}

TEST(ExfatDamage, RegionSearchTakesOnlyARootWithItsSystemEntries) {
  for (bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "root without bitmap and label" : "sound");
    ExfatImage image("exfat/basic");
    if (damaged) {
      uint64_t root = image.cluster_offset(image.root_cluster());
      std::fill_n(image.bytes.begin() + static_cast<long>(root), 96, 0);
    }
    const std::string path = image.write();
    ExfatVolume region(path, image.bytes.size());
    ASSERT_TRUE(region.opened());
    EXPECT_EQ(region.host.api.fs_kind(region.handle), damaged ? fs_kind_none : fs_kind_exfat);
    // Opened whole, the volume is taken as it stands and its scan finds no
    // allocation bitmap.
    ExfatVolume whole(path);
    EXPECT_EQ(whole.host.api.fs_kind(whole.handle), fs_kind_exfat);
    EXPECT_EQ(whole.scan(u"C:\\"), !damaged);
    EXPECT_EQ(whole.host.host_errors(), damaged ? std::vector<int>{host_error_exfat_bitmap} : std::vector<int>{});
  }
}

}  // namespace
}  // namespace kr::testing
