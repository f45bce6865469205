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

// The first sector of a Matroska file.
std::string mkv_sector() {
  return sector_of(
      std::string("\x1A\x45\xDF\xA3\x01\0\0\0\0\0\0\x23\x42\x86\x81\x01\x42\xF7\x81\x01\x42\xF2\x81\x04", 24));
}

// The first sector of a FLAC stream whose vendor text, where it lies, reads
// as a directory entry (attribute byte "2").
std::string flac_sector_like_entries() {
  std::string s(kSector, '\0');
  s.replace(0, 22, std::string("fLaC\0\0\0\x22\x10\0\x10\0\0\0\0\0\0\0\x0A\xC4\x42\xF0", 22));
  s.replace(128, 12, "4.2 20221022");
  return s;
}

// A sector whose last 418 bytes are an MPEG audio frame.
std::string frame_ending_at_sector_end() {
  std::string s = data_sector();
  s.replace(kSector - 418, 4, "\xFF\xFB\x92\x44");
  return s;
}

// What the deep scan carves from an image of `run` bytes: `first` filled up
// to whole sectors, then the sectors `after`, then filler. Images of one
// length let a file that does not end cover the same run in every case.
std::vector<carved> carve(FakeHost& host, std::string first, const std::vector<std::string>& after, uint64_t run) {
  first.resize((first.size() + kSector - 1) / kSector * kSector, 'U');
  std::vector<std::string> sectors{first};
  sectors.insert(sectors.end(), after.begin(), after.end());
  std::string bytes = concat(sectors);
  bytes.resize(run, 'U');
  RawImage image(host, bytes);
  EXPECT_TRUE(image.scan());
  return image.found();
}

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
      {"zero-filled sectors stay in the file",
       {jpg_sector(), zero_sector(), zero_sector(), data_sector()},
       {{"0.jpg", 2048}}},
      {"sectors before the first signature are not carved",
       {data_sector(), data_sector(), jpg_sector()},
       {{"400.jpg", 512}}},
      {"two ADTS sectors in a row form one file", {aac_sector(), aac_sector(), data_sector()}, {{"0.aac", 1536}}},
      {"an ADTS sector after another kind starts a file",
       {jpg_sector(), aac_sector(), data_sector()},
       {{"0.jpg", 512}, {"200.aac", 1024}}},
      {"an MPEG audio frame where the stream's frames lead carries it on",
       {mp3_stream(300, true)},
       {{"0.mp3", 125440}}},
      {"an MPEG audio frame elsewhere starts a file",
       {mp3_stream(300, true), data_sector(), mp3_stream(2, false)},
       {{"0.mp3", 125952}, {"1ec00.mp3", 1024}}},
      {"a stream's first frame starts a file where the frames before lead",
       {mp3_stream(256, true), mp3_stream(2, true)},
       {{"0.mp3", 107008}, {"1a200.mp3", 1024}}},
      {"an MPEG audio frame after another kind starts a file",
       {jpg_sector(), mp3_stream(2, false), data_sector()},
       {{"0.jpg", 512}, {"200.mp3", 1536}}},
      {"an MPEG audio frame right after a frame of its stream lies inside it",
       {jpg_sector(), frame_ending_at_sector_end(), mp3_stream(2, false)},
       {{"0.jpg", 2048}}},
      {"an MPEG audio frame in a video file is its sound track",
       {mkv_sector(), mp3_stream(2, false), data_sector()},
       {{"0.mkv", 2048}}},
      {"a stream's first frame after a video file starts a file",
       {mkv_sector(), mp3_stream(2, true)},
       {{"0.mkv", 512}, {"200.mp3", 1024}}},
      {"a boot sector ends the file at the next content sector",
       {jpg_sector(), data_sector(), boot_sector(), data_sector()},
       {{"0.jpg", 1024}}},
      {"a FILE record ends the file", {jpg_sector(), file_record_sector(), data_sector()}, {{"0.jpg", 512}}},
      {"a file's first sector that also reads as directory entries",
       {flac_sector_like_entries(), data_sector()},
       {{"0.flac", 1024}}},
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

// Frames of one MPEG audio stream across the boundary of two reads: the
// frame before the second read's first sector is read again from the medium.
TEST(DeepScan, AnMpegAudioFrameAcrossReadsStaysInsideItsStream) {
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  const uint64_t boundary = scan_sector::read_buffer_bytes(kSector);
  RawImage image(host, jpg_sector(), boundary + 4 * kSector);
  image.put(kSector, std::string(boundary - kSector, 'U'));
  image.put(boundary - kSector, frame_ending_at_sector_end());
  image.put(boundary, mp3_stream(2, false) + data_sector() + data_sector());
  ASSERT_TRUE(image.scan());
  EXPECT_EQ(image.found(), (std::vector<carved>{{"0.jpg", boundary + 4 * kSector}}));
}

// A ZIP package ends with its end-of-central-directory record and comment
// when its central directory walks from the package's first byte to the
// record; what lies after it goes back to the scan. Without such a record
// the package covers its sectors as any carved file does.
TEST(DeepScan, APackageEndsWithItsEndRecord) {
  const std::string text(300, 'T');
  auto archive = [&](size_t data, const std::string& comment = "") {
    return zip_archive({{"a", std::string(data, 'D')}, {"b.txt", text}}, comment);
  };
  auto damaged = [](std::string bytes, size_t at) { return bytes.replace(at, 1, "X"); };
  const std::string plain = archive(1000);
  const std::string nested = zip_archive({{"inner.zip", zip_archive({{"x", "inner"}})}, {"b.txt", text}});
  // The record after a member "a" of `data` bytes lies at 464 + data.
  const std::string across = archive(1022 - 464);
  const std::string at_start = archive(1024 - 464);
  const std::string commented = archive(994 - 464, std::string(100, 'c'));
  const std::string empty = std::string("PK\x05\x06", 4) + std::string(18, '\0');
  const uint64_t run = 6 * kSector;  // the package and the sectors of data after it
  struct Case {
    const char* name;
    std::string package;
    std::vector<std::string> after;
    std::vector<carved> files;
  };
  const Case cases[] = {
      {"followed by zeros", plain, {zero_sector(), zero_sector()}, {{"0.zip", plain.size()}}},
      {"followed by a file of no known kind", plain, {data_sector(), data_sector()}, {{"0.zip", plain.size()}}},
      {"followed by data, then a known kind",
       plain,
       {data_sector(), jpg_sector()},
       {{"0.zip", plain.size()}, {"800.jpg", 2 * kSector}}},
      {"its record across a sector boundary", across, {data_sector()}, {{"0.zip", across.size()}}},
      {"its record starting a sector", at_start, {data_sector()}, {{"0.zip", at_start.size()}}},
      {"its comment running into the next sector", commented, {data_sector()}, {{"0.zip", commented.size()}}},
      {"an archive stored inside it", nested, {data_sector()}, {{"0.zip", nested.size()}}},
      {"an empty archive", empty, {data_sector()}, {{"0.zip", empty.size()}}},
      {"a central header damaged",
       damaged(plain, plain.size() - 22 - 51),
       {data_sector(), data_sector()},
       {{"0.zip", run}}},
      {"a record counting another number of entries",
       damaged(plain, plain.size() - 12),
       {data_sector(), data_sector()},
       {{"0.zip", run}}},
  };
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(carve(host, c.package, c.after, run), c.files);
  }
}

// A PDF ends after the last "%%EOF" line in its run, with its end-of-line:
// an incremental update keeps every revision up to the last one. A run
// without such a line (the document goes on past it) is carved whole.
TEST(DeepScan, APdfEndsAfterItsLastEofLine) {
  auto revision = [](const std::string& body, const std::string& eol = "\n") {
    return body + "\nxref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 >>\nstartxref\n9\n%%EOF" + eol;
  };
  const std::string head = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog >>\nendobj";
  const std::string one = revision(head + std::string(700, 'b'));
  const std::string updated =
      one + revision("2 0 obj\n<< /Title (second) >>\nendobj", "\r\n") + revision(std::string(900, 'c'), "\r");
  // A document whose last line ends `shift` bytes before a sector boundary.
  auto ending_at = [&](size_t boundary, size_t shift, const std::string& eol) {
    const std::string bare = revision(head, "");
    return revision(head + std::string(boundary - bare.size() - shift, 'b'), eol);
  };
  const std::string across = ending_at(2 * kSector, 0, "").substr(0, 2 * kSector - 2);
  const std::string marker_across = ending_at(2 * kSector + 2, 0, "\n");
  const std::string break_after = ending_at(2 * kSector, 1, "\r\n");
  const std::string no_end = head + std::string(900, 'b');
  const uint64_t run = 6 * kSector;  // the document and the sectors after it
  struct Case {
    const char* name;
    std::string document;
    std::vector<std::string> after;
    std::vector<carved> files;
  };
  const Case cases[] = {
      {"one revision, followed by data", one, {data_sector(), data_sector()}, {{"0.pdf", one.size()}}},
      {"several revisions", updated, {data_sector()}, {{"0.pdf", updated.size()}}},
      {"followed by zeros", one, {zero_sector(), zero_sector()}, {{"0.pdf", one.size()}}},
      {"followed by data, then a known kind",
       one,
       {data_sector(), jpg_sector()},
       {{"0.pdf", one.size()}, {"600.jpg", 3 * kSector}}},
      {"its marker across a sector boundary", marker_across, {data_sector()}, {{"0.pdf", marker_across.size()}}},
      {"its CR at a sector's end, its LF in the next", break_after, {data_sector()}, {{"0.pdf", break_after.size()}}},
      {"a marker inside a line after it is no end", one + "x%%EOF\n", {data_sector()}, {{"0.pdf", one.size()}}},
      {"its end beyond the run",
       no_end,
       {data_sector(), jpg_sector()},
       {{"0.pdf", 3 * kSector}, {"600.jpg", 3 * kSector}}},
      {"its last line cut short", across, {data_sector()}, {{"0.pdf", run}}},
  };
  FakeHost host;
  ASSERT_EQ(host.initialize(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(carve(host, c.document, c.after, run), c.files);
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
  RawImage image(host, concat({jpg_sector(), data_sector(), data_sector(), data_sector(), png_sector(), data_sector(),
                               data_sector()}));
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
  const std::string path = testing::write_temp_file(
      "marked.img", concat({jpg_sector(), data_sector(), data_sector(), png_sector(), data_sector()}));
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
  const std::string path =
      testing::write_temp_file("huge.img", concat({jpg_sector(), fat_directory_sector(100), data_sector()}));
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
