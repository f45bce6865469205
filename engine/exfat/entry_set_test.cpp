// exFAT entry sets built byte by byte: the block test, the whole-set parse,
// and the entry-by-entry parse of sets split across two reads.
#include "engine/exfat/entry_set.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/fs_factory.h"
#include "engine/core/sector_bitmap.h"
#include "engine/testing/fake_host.h"
#include "platform/compiler/container_warnings.h"

namespace kr {
namespace {

using namespace exfat;

struct SetFields {
  std::u16string name = u"file.txt";
  uint32_t attributes = 0x20;
  uint64_t valid = 100;
  uint64_t data = 100;
  uint32_t first = 10;
  uint8_t flags = 3;
  bool deleted = false;
  int secondaries = -1;  // -1: the stream extension and the name entries needed
  int name_length = -1;  // -1: the name's length
};

std::vector<uint8_t> entry_set(const SetFields& s) {
  const size_t names = (s.name.size() + 14) / 15;
  const int secondaries = s.secondaries >= 0 ? s.secondaries : static_cast<int>(1 + names);
  std::vector<uint8_t> out(32 * (2 + names), 0);
  out[0] = s.deleted ? kTypeFileDeleted : kTypeFile;
  out[1] = static_cast<uint8_t>(secondaries);
  store_le32(&out[4], s.attributes);
  store_le32(&out[8], 0x4A217BFD);   // 2017/01/01 15:31:58
  store_le32(&out[12], 0x4A220000);  // 2017/01/02
  store_le32(&out[16], 0x4A230000);
  out[20] = 150;
  uint8_t* stream = &out[32];
  stream[0] = s.deleted ? kTypeStreamDeleted : kTypeStream;
  stream[1] = s.flags;
  stream[3] = static_cast<uint8_t>(s.name_length >= 0 ? s.name_length : static_cast<int>(s.name.size()));
  store_le64(stream + 8, s.valid);
  store_le32(stream + 20, s.first);
  store_le64(stream + 24, s.data);
  for (size_t k = 0; k < names; ++k) {
    uint8_t* entry = &out[64 + 32 * k];
    entry[0] = s.deleted ? kTypeNameDeleted : kTypeName;
    for (size_t c = 0; c < 15 && 15 * k + c < s.name.size(); ++c)
      store_le16(entry + 2 + 2 * c, s.name[15 * k + c]);
  }
  return out;
}

std::vector<uint8_t> label_entry() {
  std::vector<uint8_t> e(32, 0);
  e[0] = kTypeLabel;
  return e;
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts, size_t pad_to = 512) {
  std::vector<uint8_t> out;
  for (const auto& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  if (out.size() < pad_to)
    out.resize(pad_to, 0);
  return out;
}

constexpr uint64_t kClusterEnd = 1000;
constexpr uint64_t kVolumeBytes = 1 << 20;
constexpr uint32_t kMinCluster = 4;

bool validate(const std::vector<uint8_t>& block) {
  return validate_entry_set(block, kClusterEnd, kVolumeBytes, kMinCluster);
}

TEST(ValidateEntrySet, AcceptsGenuineBlocksOnly) {
  // Sets start after two other entries, where their own checks apply.
  auto head = concat({label_entry(), label_entry()}, 0);
  auto with = [&](SetFields s) { return concat({head, entry_set(s)}); };
  std::vector<uint8_t> unknown = with({});
  unknown[64 + 96] = 0x99;
  std::vector<uint8_t> stray_end_byte = with({});
  stray_end_byte[64 + 96 + 5] = 1;
  std::vector<uint8_t> flagged_name = with({});
  flagged_name[64 + 64 + 1] = 1;
  auto fillers = [](size_t count) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < count; ++i) {
      auto e = label_entry();
      out.insert(out.end(), e.begin(), e.end());
    }
    return out;
  };
  // The file entry and stream extension of a set whose names would follow
  // in the next block.
  auto long_set = entry_set({.name = u"a name of twenty chs"});
  std::vector<uint8_t> cut_tail(long_set.begin(), long_set.begin() + 64);
  std::vector<uint8_t> cut_off = concat({head, entry_set({}), fillers(9), cut_tail}, 0);
  std::vector<uint8_t> only_cut_off = concat({head, fillers(12), cut_tail}, 0);
  struct Case {
    const char* name;
    std::vector<uint8_t> block;
    bool ok;
  } cases[] = {
      {"512 zero bytes", std::vector<uint8_t>(512, 0), false},
      {"shorter than 512 bytes", concat({head, entry_set({})}, 480), false},
      {"a set then the end of the directory", with({}), true},
      {"deleted set", with({.deleted = true}), true},
      {"set at the block's start", concat({entry_set({})}), true},
      {"end of directory before any set", concat({head}), false},
      {"one secondary entry", with({.secondaries = 1}), false},
      {"name entries short of the name", with({.name = u"twenty characters!!!", .secondaries = 2}), false},
      {"empty name", with({.name_length = 0}), false},
      {"first cluster below the root's", with({.first = kMinCluster - 1}), false},
      {"first cluster at the end of the heap", with({.first = kClusterEnd}), false},
      {"last cluster of the heap", with({.first = kClusterEnd - 1}), true},
      {"empty file without clusters", with({.valid = 0, .data = 0, .first = 0}), true},
      {"size of the whole volume", with({.valid = kVolumeBytes, .data = kVolumeBytes}), false},
      {"allocation of the whole volume", with({.data = kVolumeBytes}), false},
      {"unknown entry type", unknown, false},
      {"end entry with a stray byte", stray_end_byte, false},
      {"name entry with flags", flagged_name, false},
      {"set cut off after a good one", cut_off, true},
      {"set cut off and nothing else", only_cut_off, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(validate(c.block), c.ok);
  }
}

entry_set_geometry geometry(const fat_table* fat = nullptr) { return {4096, kClusterEnd, fat}; }

TEST(ParseEntrySet, ReadsNameTimesAndAttributes) {
  auto bytes = entry_set({.name = u"a name of twenty chs", .attributes = 0x21});
  tagExFatFileInfoEx record;
  ASSERT_TRUE(parse_entry_set(bytes, &record, geometry()));
  EXPECT_EQ(*record.name, u"a name of twenty chs");
  EXPECT_EQ(record.attributes(), 0x21u);
  char16_t created[20] = {}, accessed[20] = {}, written[20] = {};
  record.times(created, accessed, written);
  EXPECT_EQ(std::u16string(created), u"2017/01/01 15:31:59");
  EXPECT_EQ(std::u16string(written), u"2017/01/02");
  EXPECT_EQ(std::u16string(accessed), u"2017/01/03");
}

TEST(ParseEntrySet, RefusesSetsThatAreNotWhole) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"name entries short of the name", entry_set({.name = u"twenty characters!!!", .secondaries = 2})},
      {"one secondary entry", entry_set({.secondaries = 1})},
      {"cut off by the block",
       [] {
         auto b = entry_set({.name = u"twenty characters!!!"});
         b.resize(64);
         return b;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tagExFatFileInfoEx record;
    EXPECT_FALSE(parse_entry_set(c.bytes, &record, geometry()));
    EXPECT_TRUE(record.name->empty());
    EXPECT_TRUE(record.runs.empty());
  }
}

using Runs = std::vector<std::pair<uint64_t, uint64_t>>;

Runs runs_of(const tagFileInfo& record) {
  Runs out;
  for (const run& r : record.runs)
    out.emplace_back(r.start, r.count);
  return out;
}

// GCC 12 at -O3 takes a std::string's inline buffer for uninitialised memory.
VQ_CONTAINER_WARNINGS_OFF
TEST(ParseEntrySet, SizesAndRuns) {
  fat_table fat(kExfatEntries, 48, 4 * 64);
  fat.set_entry(20, 21);
  fat.set_entry(21, 30);
  fat.set_entry(30, 0xFFFFFFFF);
  struct Case {
    const char* name;
    SetFields set;
    uint64_t size;
    uint64_t valid;
    Runs runs;
  } cases[] = {
      {"one byte", {.valid = 1, .data = 1}, 1, 1, {{10, 1}}},
      {"empty with a cluster", {.valid = 0, .data = 0}, 0, 0, {{10, 0}}},
      {"empty without a cluster", {.valid = 0, .data = 0, .first = 0}, 0, 0, {}},
      {"one byte over a cluster", {.valid = 4097, .data = 4097}, 4097, 4097, {{10, 2}}},
      {"allocated ahead of writing", {.valid = 5000, .data = 20000}, 20000, 5000, {{10, 5}}},
      {"valid length over the data length", {.valid = 9000, .data = 100}, 9000, 9000, {{10, 3}}},
      {"first cluster past the heap", {.first = kClusterEnd}, 100, 100, {}},
      {"run clipped at the heap's end",
       {.valid = 40960, .data = 40960, .first = kClusterEnd - 3},
       40960,
       40960,
       {{kClusterEnd - 3, 3}}},
      {"chained", {.valid = 9000, .data = 9000, .first = 20, .flags = 1}, 9000, 9000, {{20, 2}, {30, 1}}},
      {"chain cut to the size", {.valid = 10, .data = 10, .first = 20, .flags = 1}, 10, 10, {{20, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tagExFatFileInfoEx record;
    ASSERT_TRUE(parse_entry_set(entry_set(c.set), &record, {4096, c.set.flags == 1 ? 50 : kClusterEnd, &fat}));
    EXPECT_EQ(record.size, c.size);
    EXPECT_EQ(record.valid_size, c.valid);
    EXPECT_EQ(runs_of(record), c.runs);
  }
}
VQ_CONTAINER_WARNINGS_ON

// What one directory's blocks produced: files reported into the folder,
// directories queued.
struct Parsed {
  std::vector<std::tuple<std::u16string, uint64_t, Runs, uint32_t, int>> items;
  bool operator==(const Parsed&) const = default;
};

Parsed parse_blocks(const std::vector<uint8_t>& bytes, size_t split, bool deleted_folder) {
  auto folder = std::make_shared<tagExFatFolderInfoEx>();
  folder->deleted = deleted_folder;
  std::shared_ptr<tagExFatFileInfoEx> pending;
  std::deque<std::shared_ptr<tagExFatFileInfoEx>> queue;
  entry_block_target target{folder, &pending, &queue};
  std::span<const uint8_t> all(bytes);
  parse_entry_block(all.first(split), geometry(), target);
  parse_entry_block(all.subspan(split), geometry(), target);
  Parsed out;
  auto add = [&](const tagExFatFileInfoEx& r) {
    out.items.emplace_back(*r.name, r.size, runs_of(r), r.attributes(), r.deleted);
    EXPECT_EQ(r.parent.lock(), folder);
  };
  for (auto& [name, file] : folder->files)
    add(*std::static_pointer_cast<tagExFatFileInfoEx>(file));
  for (auto& dir : queue)
    add(*dir);
  return out;
}

TEST(ParseEntryBlock, SetsSplitAcrossBlocksParseLikeWholeOnes) {
  const auto bytes =
      concat({label_entry(), entry_set({.name = u"Folder", .attributes = 0x10, .first = 40}),
              entry_set({.name = u"a name of more than thirty chars.txt", .valid = 9000, .data = 9000}),
              entry_set({.name = u"x", .first = 60}), entry_set({.name = u"gone.bin", .first = 70, .deleted = true})},
             0);
  for (bool deleted_folder : {false, true}) {
    const Parsed whole = parse_blocks(bytes, bytes.size(), deleted_folder);
    ASSERT_EQ(whole.items.size(), 4u);
    for (size_t split = 32; split < bytes.size(); split += 32) {
      SCOPED_TRACE(::testing::Message() << "split at " << split << (deleted_folder ? " in a deleted folder" : ""));
      EXPECT_EQ(parse_blocks(bytes, split, deleted_folder), whole);
    }
  }
}

TEST(ParseEntryBlock, ReportsFilesMarksLiveDataAndQueuesDirectories) {
  testing::FakeHost host;
  host.initialize();
  auto boot = std::make_shared<_boot_sector>();
  store_le64(boot->bytes + 72, 4096);  // sectors
  store_le32(boot->bytes + 80, 24);    // FAT at sector 24
  store_le32(boot->bytes + 84, 8);     // of 8 sectors
  store_le32(boot->bytes + 88, 64);    // heap at sector 64
  store_le32(boot->bytes + 92, 500);   // clusters
  store_le32(boot->bytes + 96, 2);     // root cluster
  boot->bytes[108] = 9;                // 512-byte sectors
  boot->bytes[109] = 3;                // 4096-byte clusters
  std::unique_ptr<recover_impl> volume = make_exfat_volume(0, boot, 0, false);
  sector_bitmap marks(*volume);
  auto folder = std::make_shared<tagExFatFolderInfoEx>();
  std::shared_ptr<tagExFatFileInfoEx> pending;
  std::deque<std::shared_ptr<tagExFatFileInfoEx>> queue;
  entry_block_target target{folder, &pending, &queue, &marks};
  const auto block = concat({entry_set({.name = u"live.txt", .first = 10}),
                             entry_set({.name = u"Dir", .attributes = 0x10, .first = 20}),
                             entry_set({.name = u"dead.txt", .first = 30, .deleted = true})});
  parse_entry_block(block, geometry(), target);
  auto files = host.records_with(data_insert_file);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].name, u"live.txt");
  EXPECT_EQ(files[1].name, u"dead.txt");
  EXPECT_TRUE(files[1].deleted);
  EXPECT_TRUE(host.records_with(data_insert_folder).empty());
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(*queue.front()->name, u"Dir");
  EXPECT_TRUE(marks.test_offset(10));
  EXPECT_FALSE(marks.test_offset(30));
  EXPECT_FALSE(pending);
}

TEST(ParseEntryBlock, StopsWhenTheScanIsCancelled) {
  testing::FakeHost host;
  host.initialize();
  testing::TestController controller;
  controller.cancelled = true;
  auto folder = std::make_shared<tagExFatFolderInfoEx>();
  std::shared_ptr<tagExFatFileInfoEx> pending;
  entry_block_target target{folder, &pending, nullptr, nullptr, &controller};
  parse_entry_block(concat({entry_set({})}), geometry(), target);
  EXPECT_TRUE(folder->files.empty());
}

}  // namespace
}  // namespace kr
