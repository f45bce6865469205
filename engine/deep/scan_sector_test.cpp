// The deep-scan driver on small images built sector by sector: what is
// carved where, what ends a carved file, reads that fail, the refinement of
// containers, and the recovery and extents of carved files.

#include "engine/deep/scan_sector.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/le.h"
#include "engine/core/sector_bitmap.h"
#include "engine/core/volume_handle.h"
#include "engine/deep/carved_record.h"
#include "engine/deep/failing_reads_test_support.h"
#include "engine/testing/fake_host.h"
#include "engine/testing/fixtures.h"
#include "engine/testing/test_volume.h"
#include "platform/text/utf.h"

namespace kr {
namespace {

using testing::FakeHost;
using testing::TestController;

constexpr uint64_t kSector = 512;

std::string sector_of(std::string head, char fill = 'U') {
  head.resize(kSector, fill);
  return head;
}
std::string jpg() { return sector_of(std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11)); }
std::string png() { return sector_of("\x89PNG\r\n\x1A\n"); }
std::string data(char fill = 'U') { return std::string(kSector, fill); }
std::string zeros() { return std::string(kSector, '\0'); }
// A sector that starts with two ADTS frame headers 100 bytes apart.
std::string aac() {
  std::string s(kSector, '\x11');
  const std::string header("\xFF\xF1\x50\x40\x0C\x80", 6);
  s.replace(0, 6, header);
  s.replace(100, 4, header.substr(0, 4));
  return s;
}
// A boot sector the detection takes for NTFS.
std::string boot() {
  std::string s = sector_of(std::string("\xEB\x52\x90NTFS    ", 11), '\0');
  s[510] = '\x55';
  s[511] = '\xAA';
  return s;
}
// An NTFS FILE record header whose first attribute is $STANDARD_INFORMATION.
std::string file_record() {
  std::string s(kSector, '\0');
  s.replace(0, 4, "FILE");
  s[6] = 3;
  s[0x14] = 0x38;
  s[0x18] = 0x10;
  s[0x1C] = 0x20;
  s[0x38] = 0x10;
  return s;
}
// A FAT directory sector of one file entry whose first cluster is `cluster`.
std::string fat_directory(uint32_t cluster = 2) {
  std::string s(kSector, '\0');
  s.replace(0, 11, "README  TXT");
  s[11] = 0x20;
  store_le16(&s[20], static_cast<uint16_t>(cluster >> 16));
  store_le16(&s[26], static_cast<uint16_t>(cluster));
  s[28] = 10;
  return s;
}

std::string concat(const std::vector<std::string>& sectors) {
  std::string out;
  for (const std::string& s : sectors)
    out += s;
  return out;
}

struct carved {
  std::string name;
  uint64_t size;
  bool operator==(const carved&) const = default;
};
std::ostream& operator<<(std::ostream& out, const carved& c) { return out << c.name << " " << c.size; }

// One image file, opened as a raw region through the engine's table.
class RawImage {
 public:
  // The image is `bytes`, then zeros up to `length` bytes when that is more.
  RawImage(FakeHost& host, const std::string& bytes, uint64_t length = 0) : host_(host) {
    path_ = testing::temp_dir() + "/image";
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_EQ(::pwrite(fd_, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    const uint64_t size = std::max<uint64_t>(length, bytes.size());
    EXPECT_EQ(::ftruncate(fd_, static_cast<off_t>(size)), 0);
    handle_ = host.api.open_raw(fd_, 0, size);
    host.clear();
  }
  ~RawImage() {
    host_.api.close_volume(handle_);
    ::close(fd_);
  }
  // Writes more bytes into the image.
  void put(uint64_t offset, const std::string& bytes) {
    EXPECT_EQ(::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
              static_cast<ssize_t>(bytes.size()));
  }
  bool scan() { return host_.api.start_scan(handle_, nullptr, true, &controller, &controller); }
  // The carved files reported, in order, with their sizes now.
  std::vector<carved> found() const {
    std::vector<carved> out;
    for (const testing::Record& r : host_.records_with(data_insert_found_file))
      out.push_back({vq::text::to_utf8(r.name), host_.api.item_size(r.context)});
    return out;
  }
  volume_handle* handle() const { return handle_; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  TestController controller;

 private:
  FakeHost& host_;
  std::string path_;
  int fd_ = -1;
  volume_handle* handle_ = nullptr;
};

std::vector<float> progress_values(const FakeHost& host) {
  std::vector<float> values;
  for (const testing::Event& e : host.events)
    if (e.kind == testing::Event::notify && e.code == scan_progress)
      values.push_back(e.value);
  return values;
}

TEST(DeepScan, WhatACarvedFileCovers) {
  struct Case {
    const char* name;
    std::vector<std::string> sectors;
    std::vector<carved> files;
  };
  const Case cases[] = {
      {"two kinds: the first ends before the second",
       {png(), data(), data(), jpg(), data()},
       {{"0.png", 1536}, {"600.jpg", 1024}}},
      {"zero-filled sectors stay in the file", {jpg(), zeros(), zeros(), data()}, {{"0.jpg", 2048}}},
      {"sectors before the first signature are not carved", {data(), data(), jpg()}, {{"400.jpg", 512}}},
      {"two ADTS sectors in a row form one file", {aac(), aac(), data()}, {{"0.aac", 1536}}},
      {"an ADTS sector after another kind starts a file", {jpg(), aac(), data()}, {{"0.jpg", 512}, {"200.aac", 1024}}},
      {"a boot sector ends the file at the next content sector", {jpg(), data(), boot(), data()}, {{"0.jpg", 1024}}},
      {"a FILE record ends the file", {jpg(), file_record(), data()}, {{"0.jpg", 512}}},
      {"a FAT directory sector ends the file", {jpg(), fat_directory(), data()}, {{"0.jpg", 512}}},
      {"the name is the hexadecimal offset", std::vector<std::string>(63, data()), {{"7e00.jpg", 512}}},
      {"nothing recognised", {data(), zeros(), data()}, {}},
  };
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> sectors = c.sectors;
    if (std::string(c.name) == "the name is the hexadecimal offset")
      sectors.push_back(jpg());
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
  const uint64_t limit = scan_sector::kZeroSectorLimit;
  {
    SCOPED_TRACE("exactly the limit: all kept, and the sector after them too");
    RawImage image(host, jpg(), (limit + 2) * kSector);
    image.put((limit + 1) * kSector, data());
    ASSERT_TRUE(image.scan());
    EXPECT_EQ(image.found(), (std::vector<carved>{{"0.jpg", (limit + 2) * kSector}}));
  }
  {
    SCOPED_TRACE("one more: the file ends, nothing starts until a signature");
    RawImage image(host, jpg(), (limit + 4) * kSector);
    image.put((limit + 2) * kSector, data());
    image.put((limit + 3) * kSector, png());
    ASSERT_TRUE(image.scan());
    char next[32];
    std::snprintf(next, sizeof next, "%llx.png", static_cast<unsigned long long>((limit + 3) * kSector));
    EXPECT_EQ(image.found(), (std::vector<carved>{{"0.jpg", (limit + 1) * kSector}, {next, kSector}}));
  }
}

TEST(DeepScan, UnreadableSectorsAreGapsAndTheScanGoesOn) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  RawImage image(host, concat({jpg(), data(), data(), data(), png(), data(), data()}));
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
  const std::string path = testing::write_temp_file("marked.img", concat({jpg(), data(), data(), png(), data()}));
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
  const std::string path = testing::write_temp_file("huge.img", concat({jpg(), fat_directory(100), data()}));
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // The region claims 2^32 + 8 sectors; the image ends after three, so the
  // scan is stopped while it retries the missing ones.
  testing::TestVolume volume(fd, 0, 512, 512, ((uint64_t{1} << 32) + 8) * kSector);
  TestController ctl;
  ctl.cancel_after_polls = 64;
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
