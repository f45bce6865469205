// FILE-record bytes: update sequences, the attribute walk, run lists, LZNT1.

#include <gtest/gtest.h>

#include "engine/ntfs/file_record.h"
#include "engine/ntfs/lznt1.h"
#include "engine/ntfs/record_builder_test_support.h"

namespace kr::ntfs::testing {
namespace {

TEST(NtfsFixups, EveryStrideIsRepairedAndChecked) {
  struct Case {
    const char* name;
    uint32_t size;
    int damaged_stride;  // 0: none; its check bytes are changed
    bool torn;
    uint32_t intact;
  };
  const Case cases[] = {
      {"1024-byte record", 1024, 0, false, 1024},
      {"4096-byte record", 4096, 0, false, 4096},
      {"torn in the third stride", 4096, 3, true, 1024},
      {"torn in the first stride", 1024, 1, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordBuilder b(40, kRecordInUse, 1, 0, c.size);
    for (uint32_t stride = 1; stride <= c.size / 512; ++stride)
      store_le16(&b.raw()[stride * 512 - 2], static_cast<uint16_t>(0xA000 + stride));  // the data there
    std::vector<uint8_t> record = b.bytes();
    if (c.damaged_stride)
      record[c.damaged_stride * 512 - 1] ^= 0xFF;
    fixup_result r = apply_fixups(record);
    EXPECT_EQ(r.torn, c.torn);
    EXPECT_EQ(r.intact, c.intact);
    for (uint32_t stride = 1; stride * 512 <= r.intact; ++stride) {
      EXPECT_EQ(load_le16(&record[stride * 512 - 2]), 0xA000 + stride) << stride;
    }
    EXPECT_EQ(r.u, c.intact ? 0x32 : 0);
  }
}

TEST(NtfsFixups, MalformedArraysAreNotFollowed) {
  RecordBuilder b(40);
  std::vector<uint8_t> record = b.bytes();
  store_le16(&record[4], 1020);  // array past the end
  fixup_result r = apply_fixups(record);
  EXPECT_EQ(r.u, 0);
  std::vector<uint8_t> small(510, 0);
  EXPECT_EQ(apply_fixups(small).intact, 510u);
  std::vector<uint8_t> far = RecordBuilder(40, kRecordInUse, 1, 0, 4096).bytes();
  store_le16(&far[4], 4080);  // nine entries do not fit after 4080
  EXPECT_TRUE(apply_fixups(far).torn);
  EXPECT_EQ(apply_fixups(far).intact, 0u);
}

std::vector<uint32_t> walk_types(const std::vector<uint8_t>& record, bool repair = true) {
  std::vector<uint32_t> types;
  attribute_walk walk(record, RecordBuilder::kFirst, static_cast<uint32_t>(record.size()), repair);
  attribute_view a;
  while (walk.next(&a))
    types.push_back(a.type());
  return types;
}

TEST(NtfsAttributeWalk, DamagedLengthsAndUnknownTypes) {
  RecordBuilder b(40);
  b.standard_information(1).file_name(5, u"name.txt").resident(kData, std::vector<uint8_t>(300, 7));
  std::vector<uint8_t> good = b.bytes();
  EXPECT_EQ(walk_types(good), (std::vector<uint32_t>{kStandardInformation, kFileName, kData}));

  std::vector<uint8_t> bad_length = good;
  store_le32(&bad_length[RecordBuilder::kFirst + 4], 0xFFFFFFFF);  // recomputed from the value
  EXPECT_EQ(walk_types(bad_length), (std::vector<uint32_t>{kStandardInformation, kFileName, kData}));
  EXPECT_EQ(walk_types(bad_length, false), std::vector<uint32_t>{});

  std::vector<uint8_t> bad_value = bad_length;
  store_le32(&bad_value[RecordBuilder::kFirst + 0x10], 0x7FFFFFFF);  // nothing to recompute from
  EXPECT_EQ(walk_types(bad_value), std::vector<uint32_t>{});

  std::vector<uint8_t> odd_type = good;
  store_le32(&odd_type[RecordBuilder::kFirst], 0x15);
  EXPECT_EQ(walk_types(odd_type), std::vector<uint32_t>{});
}

TEST(NtfsAttributeWalk, ValuesAndRunListsStayInsideTheAttribute) {
  RecordBuilder b(40);
  b.resident(kData, std::vector<uint8_t>(16, 1));
  std::vector<uint8_t> record = b.bytes();
  store_le32(&record[RecordBuilder::kFirst + 0x10], 4000);  // value length past the attribute
  attribute_walk walk(record, RecordBuilder::kFirst, 1024);
  attribute_view a;
  ASSERT_TRUE(walk.next(&a));
  EXPECT_FALSE(a.value_valid());
  EXPECT_TRUE(a.value().empty());
  EXPECT_EQ(a.nonresident(), nullptr);
}

TEST(NtfsRunList, Decoding) {
  struct Case {
    const char* name;
    std::vector<uint8_t> list;
    uint64_t max_clusters;
    std::vector<std::pair<uint64_t, uint64_t>> runs;
  };
  const Case cases[] = {
      {"two runs", join({encode_run(4, 100), encode_run(2, -50), {0}}), 100, {{100, 4}, {50, 2}}},
      {"a hole between runs",
       join({encode_run(4, 100), encode_run(8, 0, true), encode_run(1, 10), {0}}),
       100,
       {{100, 4}, {0, 8}, {110, 1}}},
      {"second run before cluster 0", join({encode_run(4, 100), encode_run(2, -200), {0}}), 100, {{100, 4}}},
      {"run at cluster 0", join({encode_run(4, 0), {0}}), 100, {}},
      {"run past the volume is clipped", join({encode_run(50, 990), encode_run(5, 1), {0}}), 100, {{990, 10}}},
      {"length field of 9 bytes", {0x19, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 0}, 100, {}},
      {"list cut short", {0x21, 4}, 100, {}},
      {"stops at the expected clusters", join({encode_run(4, 100), encode_run(2, 10), {0}}), 3, {{100, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<run> out;
    decode_runs(c.list, c.max_clusters, 1000, &out);
    std::vector<std::pair<uint64_t, uint64_t>> got;
    for (const run& r : out)
      got.emplace_back(r.start, r.count);
    EXPECT_EQ(got, c.runs);
  }
}

TEST(NtfsRunList, EffectiveSize) {
  struct Case {
    const char* name;
    int64_t allocated, real, initialized;
    uint64_t size;
  };
  const Case cases[] = {
      {"real size", 8192, 5000, 5000, 5000},
      {"real above allocated", 4096, 9000, 3000, 3000},
      {"negative real", 4096, -1, 100, 100},
      {"all zero but allocated", 4096, 0, 0, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nonresident_attribute a{};
    a.allocated_size.set(static_cast<uint64_t>(c.allocated));
    a.real_size.set(static_cast<uint64_t>(c.real));
    a.initialized_size.set(static_cast<uint64_t>(c.initialized));
    EXPECT_EQ(effective_size(a), c.size);
  }
}

TEST(NtfsLznt1, Chunks) {
  std::vector<uint8_t> out(8192);
  // A stored chunk of 4096 bytes, then a compressed one: "abc" and a
  // back-reference repeating it to 9 bytes.
  std::vector<uint8_t> in;
  in.push_back(0xFF);
  in.push_back(0x3F);  // stored, 4096 bytes
  for (int i = 0; i < 4096; ++i)
    in.push_back(static_cast<uint8_t>(i));
  std::vector<uint8_t> compressed{0x08, 'a', 'b', 'c', 0, 0};  // tags: 3 literals, 1 reference
  // At position 3: 12 length bits; offset 3 -> (3 - 1) << 12, length 6 -> 6 - 3.
  uint16_t token = static_cast<uint16_t>(((3 - 1) << 12) | (6 - 3));
  compressed[4] = static_cast<uint8_t>(token);
  compressed[5] = static_cast<uint8_t>(token >> 8);
  uint16_t header = static_cast<uint16_t>(0xB000 | (compressed.size() - 1));
  in.push_back(static_cast<uint8_t>(header));
  in.push_back(static_cast<uint8_t>(header >> 8));
  in.insert(in.end(), compressed.begin(), compressed.end());
  in.push_back(0);
  in.push_back(0);
  ASSERT_TRUE(lznt1_decompress(in, out));
  EXPECT_EQ(out[4095], 0xFF);
  EXPECT_EQ(std::string(out.begin() + 4096, out.begin() + 4105), "abcabcabc");
  EXPECT_EQ(out[4105], 0);  // the rest of a short chunk is zero
  EXPECT_EQ(out[8191], 0);
}

TEST(NtfsLznt1, MalformedInputFails) {
  std::vector<uint8_t> out(4096);
  struct Case {
    const char* name;
    std::vector<uint8_t> in;
  };
  const Case cases[] = {
      {"reference before the start", {0x02, 0xB0, 0x01, 0x00, 0x10}},
      {"chunk longer than the input", {0x20, 0xB0, 'x'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(lznt1_decompress(c.in, out));
  }
}

}  // namespace
}  // namespace kr::ntfs::testing
