// The deep-scan driver on small images built sector by sector: what is
// carved where, what ends a carved file, reads that fail, marked sectors.

#include "engine/deep/scan_sector.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/sector_bitmap.h"
#include "engine/deep/deep_image_test_support.h"
#include "engine/deep/failing_reads_test_support.h"
#include "engine/testing/test_volume.h"
#include "platform/text/utf.h"

namespace kr {
namespace {

using namespace testing;  // the deep images' sector builders

TEST(DeepScan, WhatACarvedFileCovers) {
  struct Case {
    const char* name;
    std::vector<std::string> sectors;
    std::vector<carved> files;
  };
  const Case cases[] = {
      {"two kinds: the first ends before the second",
       {png_sector(), data_sector(), data_sector(), jpg_sector(), data_sector()},
       {{"0.png", 1536}, {"600.jpg", 1024}}},
      {"zero-filled sectors stay in the file", {jpg_sector(), zero_sector(), zero_sector(), data_sector()}, {{"0.jpg", 2048}}},
      {"sectors before the first signature are not carved", {data_sector(), data_sector(), jpg_sector()}, {{"400.jpg", 512}}},
      {"two ADTS sectors in a row form one file", {aac_sector(), aac_sector(), data_sector()}, {{"0.aac", 1536}}},
      {"an ADTS sector after another kind starts a file", {jpg_sector(), aac_sector(), data_sector()}, {{"0.jpg", 512}, {"200.aac", 1024}}},
      {"a boot sector ends the file at the next content sector", {jpg_sector(), data_sector(), boot_sector(), data_sector()}, {{"0.jpg", 1024}}},
      {"a FILE record ends the file", {jpg_sector(), file_record_sector(), data_sector()}, {{"0.jpg", 512}}},
      {"a FAT directory sector ends the file", {jpg_sector(), fat_directory_sector(), data_sector()}, {{"0.jpg", 512}}},
      {"the name is the hexadecimal offset", std::vector<std::string>(63, data_sector()), {{"7e00.jpg", 512}}},
      {"nothing recognised", {data_sector(), zero_sector(), data_sector()}, {}},
  };
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> sectors = c.sectors;
    if (std::string(c.name) == "the name is the hexadecimal offset")
      sectors.push_back(jpg_sector());
    RawImage image(host, concat(sectors));
    ASSERT_TRUE(image.scan());
    EXPECT_EQ(image.found(), c.files);
    std::vector<int> events = host.notify_codes();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), deep_scan_start);
    EXPECT_EQ(events.back(), deep_scan_complete);
    EXPECT_EQ(progress_values(host).back(), 100.0f);
  }
}

TEST(DeepScan, MoreThan100000ZeroSectorsEndAFile) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  constexpr uint64_t limit = 100000;  // zero-filled sectors a carved file keeps, at most
  {
    SCOPED_TRACE("exactly the limit: all kept, and the sector after them too");
    RawImage image(host, jpg_sector(), (limit + 2) * kSector);
    image.put((limit + 1) * kSector, data_sector());
    ASSERT_TRUE(image.scan());
    EXPECT_EQ(image.found(), (std::vector<carved>{{"0.jpg", (limit + 2) * kSector}}));
  }
  {
    SCOPED_TRACE("one more: the file ends, nothing starts until a signature");
    RawImage image(host, jpg_sector(), (limit + 4) * kSector);
    image.put((limit + 2) * kSector, data_sector());
    image.put((limit + 3) * kSector, png_sector());
    ASSERT_TRUE(image.scan());
    char next[32];
    std::snprintf(next, sizeof next, "%llx.png", static_cast<unsigned long long>((limit + 3) * kSector));
    EXPECT_EQ(image.found(), (std::vector<carved>{{"0.jpg", (limit + 1) * kSector}, {next, kSector}}));
  }
}

TEST(DeepScan, UnreadableSectorsAreGapsAndTheScanGoesOn) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  RawImage image(host, concat({jpg_sector(), data_sector(), data_sector(), data_sector(), png_sector(), data_sector(), data_sector()}));
  {
    testing::failing_reads bad(2 * kSector, 3 * kSector);
    ASSERT_TRUE(image.scan());
  }
  EXPECT_EQ(image.found(), (std::vector<carved>{{"0.jpg", 1024}, {"800.png", 1536}}));
  std::vector<int> events = host.notify_codes();
  EXPECT_EQ(events.back(), deep_scan_complete);
  EXPECT_TRUE(host.host_errors().empty());
}

TEST(DeepScan, MarkedSectorsAreSkipped) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  const std::string path = testing::write_temp_file("marked.img", concat({jpg_sector(), data_sector(), data_sector(), png_sector(), data_sector()}));
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct Case {
    const char* name;
    std::vector<uint64_t> marked;
    std::vector<carved> files;
    size_t progress_events;
  };
  const Case cases[] = {
      {"a marked sector is a gap", {1}, {{"0.jpg", 512}, {"600.png", 1024}}, 2},
      {"every sector marked", {0, 1, 2, 3, 4}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.clear();
    testing::TestVolume volume(fd, 0, 512, 512, 5 * kSector);
    TestController ctl;
    volume.set_controllers(&ctl, &ctl);
    volume.bitmap() = std::make_shared<sector_bitmap>(volume);
    for (uint64_t sector : c.marked)
      volume.bitmap()->set(sector);
    scan_sector driver(volume);
    ASSERT_TRUE(driver.run().ok());
    std::vector<carved> found;
    for (const testing::Record& r : host.records_with(data_insert_found_file))
      found.push_back({vq::text::to_utf8(r.name), static_cast<tagFileInfo*>(r.context)->size});
    EXPECT_EQ(found, c.files);
    EXPECT_EQ(progress_values(host).size(), c.progress_events);
  }
  ::close(fd);
}

// A FAT directory entry may name any cluster below the sector count, as far
// as 32 bits reach: on a region of more than 2^32 sectors the limit is not
// the count's low 32 bits.
TEST(DeepScan, DirectorySectorsOfAHugeRegionAreRecognised) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  const std::string path = testing::write_temp_file("huge.img", concat({jpg_sector(), fat_directory_sector(100), data_sector()}));
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // The region claims 2^32 + 8 sectors; the image ends after three, which
  // are all the scan reads.
  testing::TestVolume volume(fd, 0, 512, 512, ((uint64_t{1} << 32) + 8) * kSector);
  TestController ctl;
  volume.set_controllers(&ctl, &ctl);
  scan_sector driver(volume);
  ASSERT_TRUE(driver.run().ok());
  std::vector<testing::Record> files = host.records_with(data_insert_found_file);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, u"0.jpg");
  EXPECT_EQ(static_cast<tagFileInfo*>(files[0].context)->size, kSector);
  ::close(fd);
}

}  // namespace
}  // namespace kr
