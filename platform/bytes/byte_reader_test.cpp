#include "platform/bytes/byte_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vq::platform {
namespace {

TEST(CheckedMath, RangesAndOverflows) {
  struct Case {
    uint64_t offset, length, size;
    bool fits;
  };
  const Case cases[] = {
      {0, 0, 0, true},  {0, 4, 4, true},           {4, 0, 4, true},           {3, 2, 4, false},
      {5, 0, 4, false}, {UINT64_MAX, 1, 4, false}, {1, UINT64_MAX, 4, false}, {UINT64_MAX, 0, UINT64_MAX, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.length) + " in " + std::to_string(c.size));
    EXPECT_EQ(range_fits(c.offset, c.length, c.size), c.fits);
  }
  uint64_t out = 0;
  EXPECT_FALSE(add_overflows(UINT64_MAX - 1, 1, &out));
  EXPECT_EQ(out, UINT64_MAX);
  EXPECT_TRUE(add_overflows(UINT64_MAX, 1, &out));
  EXPECT_FALSE(mul_overflows(uint64_t{1} << 31, uint64_t{1} << 32, &out));
  EXPECT_TRUE(mul_overflows(uint64_t{1} << 32, uint64_t{1} << 32, &out));
  EXPECT_TRUE(is_power_of_two(4096));
  EXPECT_FALSE(is_power_of_two(0));
  EXPECT_FALSE(is_power_of_two(12));
}

TEST(ByteReader, ReadsLittleEndianAndFailsStickily) {
  const std::vector<uint8_t> bytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xFF};
  ByteReader r(bytes);
  EXPECT_EQ(r.u8(0), 0x01);
  EXPECT_EQ(r.u16(0), 0x0201);
  EXPECT_EQ(r.u32(1), 0x05040302u);
  EXPECT_EQ(r.u64(0), 0x0807060504030201u);
  EXPECT_EQ(r.i8(8), -1);
  EXPECT_TRUE(r.ok());
  EXPECT_TRUE(r.has(8, 1));
  EXPECT_FALSE(r.has(8, 2));
  EXPECT_TRUE(r.ok()) << "has() only asks";

  EXPECT_EQ(r.u32(6), 0u) << "a read over the end gives zeros";
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.u8(0), 0x01) << "later reads still read";
  EXPECT_FALSE(r.ok()) << "the error stays";
}

TEST(ByteReader, SpansTextsAndLayoutsWithinTheBytes) {
  struct Pair {
    Le16 first;
    Le32 second;
  };
  static_assert(sizeof(Pair) == 6);
  const std::vector<uint8_t> bytes = {'a', 0, 'b', 0, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12};
  {
    ByteReader r(bytes.data(), bytes.size());
    std::u16string text;
    ASSERT_TRUE(r.utf16(0, 2, &text));
    EXPECT_EQ(text, u"ab");
    const Pair pair = r.layout<Pair>(4);
    EXPECT_EQ(pair.first.get(), 0x1234);
    EXPECT_EQ(pair.second.get(), 0x12345678u);
    EXPECT_EQ(r.bytes(8, 2).size(), 2u);
    EXPECT_TRUE(r.ok());
  }
  struct Case {
    const char* what;
    bool (*read)(ByteReader&);
  };
  const Case failures[] = {
      {"text past the end",
       [](ByteReader& r) {
         std::u16string t;
         return r.utf16(8, 2, &t);
       }},
      {"text of overflowing length",
       [](ByteReader& r) {
         std::u16string t;
         return r.utf16(0, UINT64_MAX, &t);
       }},
      {"layout past the end", [](ByteReader& r) { return r.layout<Pair>(5).second.get() != 0; }},
      {"span past the end", [](ByteReader& r) { return !r.bytes(9, 2).empty(); }},
      {"span at an overflowing offset", [](ByteReader& r) { return !r.bytes(UINT64_MAX, 2).empty(); }},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.what);
    ByteReader r(bytes);
    EXPECT_FALSE(c.read(r));
    EXPECT_FALSE(r.ok());
  }
}

}  // namespace
}  // namespace vq::platform
