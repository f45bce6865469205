#include "zuruva/core/skin_archive.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/resource/resource.h"
#include "zuruva/testing/test_support.h"
#include "zuruva/testing/zip_builder.h"

namespace zuruva {
namespace {

using testing::BuildStoredZip;
using testing::ZipLayout;

std::string AsText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(SkinArchiveTest, TheLinkedSkinOpensInPlaceAndFindsItemsIgnoringAsciiCase) {
  const auto bytes = vq::res::find_resource(uint16_t{111}, u"SKIN");
  ASSERT_TRUE(bytes.has_value()) << "the test skin is linked into this program";
  std::unique_ptr<SkinArchive> archive = SkinArchive::Open(*bytes, "");
  ASSERT_NE(archive, nullptr);
  const auto on_disk = testing::ReadFileBytes(testing::TestSkinDir() + "/resources/lang/en-US/gdstrings.ini");
  ASSERT_TRUE(on_disk.has_value());
  for (const char* name : {"resources/lang/en-US/gdstrings.ini", "RESOURCES/LANG/EN-us/GDSTRINGS.INI"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(archive->Has(name));
    const auto item = archive->Extract(name);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(*item, *on_disk) << "deflated items come back byte for byte";
  }
  EXPECT_FALSE(archive->Has("resources/lang/en-US/missing.ini"));
  EXPECT_FALSE(archive->Extract("resources/lang").has_value());
}

TEST(SkinArchiveTest, TheFirstOfEqualNamesWinsAndOnlyAsciiLettersFold) {
  ZipLayout zip = BuildStoredZip({{"Dup.txt", "first"}, {"DUP.TXT", "second"}, {"Ä.txt", "umlaut"}});
  std::unique_ptr<SkinArchive> archive = SkinArchive::Open(zip.bytes, "");
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(AsText(*archive->Extract("dup.txt")), "first");
  EXPECT_TRUE(archive->Has("Ä.txt"));
  EXPECT_FALSE(archive->Has("ä.txt")) << "no case folding beyond a-z";
}

TEST(SkinArchiveTest, RecordedSizesDecideTheBlockAndOversizedItemsAreRefused) {
  ZipLayout zip = BuildStoredZip({{"short.txt", "abc"}, {"huge.txt", "x"}});
  // The directory says the first item is larger than its data: the block has
  // the recorded size and the missing tail is zeros.
  testing::PutLe32(zip.bytes, zip.central_entries[0] + testing::kCentralUncompressedSize, 5);
  testing::PutLe32(zip.bytes, testing::kLocalUncompressedSize, 5);  // the first local header is at 0
  testing::PutLe32(zip.bytes, zip.central_entries[1] + testing::kCentralUncompressedSize, 0xF0000000u);
  std::unique_ptr<SkinArchive> archive = SkinArchive::Open(zip.bytes, "");
  ASSERT_NE(archive, nullptr);
  const auto short_item = archive->Extract("short.txt");
  ASSERT_TRUE(short_item.has_value());
  EXPECT_EQ(*short_item, (std::vector<uint8_t>{'a', 'b', 'c', 0, 0}));
  EXPECT_FALSE(archive->Extract("huge.txt").has_value()) << "nothing is allocated for a 3.75 GiB claim";
}

TEST(SkinArchiveTest, BytesThatAreNoArchiveDoNotOpen) {
  ZipLayout zip = BuildStoredZip({{"a.txt", "a"}});
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"text", {'n', 'o', ' ', 'z', 'i', 'p'}},
      {"end record only, cut", std::vector<uint8_t>(zip.bytes.end() - 10, zip.bytes.end())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SkinArchive::Open(c.bytes, ""), nullptr);
  }
}

}  // namespace
}  // namespace zuruva
